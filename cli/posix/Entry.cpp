#include "cli/Messages.h"
#include "cli/NeedLevelTool.h"

// Sets the message language first, then passes on the arguments without the program's name.
int main(int argc, char** argv) {
    cli::UseUserLanguage();
    return cli::RunNeedLevelOnStandardStreams({argv + 1, argv + argc});
}
