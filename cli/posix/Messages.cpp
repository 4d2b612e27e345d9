#include "cli/Messages.h"

#include <clocale>
#include <cstdlib>
#include <libintl.h>

namespace cli {

namespace {

constexpr const char* Domain = "needlevel";

} // namespace

const char* _(const char* message) {
    return dgettext(Domain, message);
}

const char* NGettext(const char* singular, const char* plural, unsigned long count) {
    return dngettext(Domain, singular, plural, count);
}

void UseUserLanguage() {
    std::setlocale(LC_ALL, "");
    // Numbers are read and written as the calculator's boxes do, in every locale.
    std::setlocale(LC_NUMERIC, "C");
    const char* folder = std::getenv("NEEDLEVEL_LOCALEDIR");
    bindtextdomain(Domain, folder && *folder ? folder : NEEDLEVEL_LOCALEDIR);
    // Output is UTF-8 whatever the locale's character set, as the tables' texts are.
    bind_textdomain_codeset(Domain, "UTF-8");
}

} // namespace cli
