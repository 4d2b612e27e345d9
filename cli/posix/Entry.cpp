#include "cli/NeedLevelTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return cli::RunNeedLevel({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
}
