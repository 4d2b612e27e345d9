// needlevel under node speaks the language its caller's locale asks for and
// finds the catalogues NEEDLEVEL_LOCALEDIR names, as the native program does:
// node's environment is not the program's unless it is handed over.
Module['preRun'] = [function() {
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG', 'NEEDLEVEL_LOCALEDIR']) {
    if (process.env[name] !== undefined) {
      ENV[name] = process.env[name];
    }
  }
}];
