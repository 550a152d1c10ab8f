// A library that loads like the plug-in but exports nothing, CreatePlugin least of all.
int NotAPluginFunction() { return 0; }
