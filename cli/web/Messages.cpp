#include "cli/Messages.h"

#include "cli/Catalogue.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

namespace {

// Where the build puts msgfmt's catalogue in the program's own file system;
// NEEDLEVEL_LOCALEDIR, when set, names a folder of catalogues laid out as
// gettext's, for the build that runs under node on the host's files.
std::string CataloguePath() {
    const char* folder = std::getenv("NEEDLEVEL_LOCALEDIR");
    return folder && *folder ? std::string(folder) + "/zh_CN/LC_MESSAGES/needlevel.mo"
                             : "/needlevel/zh_CN.mo";
}

std::string catalogueBytes;

// As gettext chooses: the first of LANGUAGE (its first language), LC_ALL,
// LC_MESSAGES and LANG that is set. In a browser, LANG is the browser's
// first language ("zh_CN.UTF-8"), and every Chinese one reads the catalogue.
bool ChineseWanted() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return std::string_view(value).starts_with("zh");
        }
    }
    return false;
}

} // namespace

void UseUserLanguage() {
    UseCatalogue(std::nullopt);
    if (!ChineseWanted()) {
        return;
    }
    if (catalogueBytes.empty()) {
        std::ifstream file(CataloguePath(), std::ios::binary);
        catalogueBytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    UseCatalogue(TCatalogue::Of(catalogueBytes));
}

} // namespace cli
