#include "cli/Messages.h"
#include "cli/NeedLevelTool.h"
#include "cli/win32/Wide.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

// Arguments arrive as UTF-16 and leave as UTF-8; the streams stay binary so
// lines end in "\n" here as everywhere.
int wmain(int argc, wchar_t** argv) {
    for (FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
    cli::UseUserLanguage();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(cli::Narrow(argv[i]));
    }
    return cli::RunNeedLevelOnStandardStreams(args);
}
