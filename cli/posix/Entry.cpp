#include "cli/NeedLevelTool.h"

int main(int argc, char** argv) {
    return cli::RunNeedLevelOnStandardStreams({argv + 1, argv + argc});
}
