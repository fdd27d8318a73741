// Leak suppressions compiled into our executables when they are built with the sanitizers.
// The toolkit libraries (GTK, WebKit, GLib, fontconfig, ...) keep caches for the life of the
// process and never free them; those are not our leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libX11.so\n"
           "leak:libatk-1.0.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libatspi.so\n"
           "leak:libgdk_pixbuf-2.0.so\n"
           "leak:libepoxy.so\n"
           "leak:libdbus-1.so\n"
           "leak:libsoup-3.0.so\n"
           "leak:libgmodule-2.0.so\n"
           "leak:libfreetype.so\n";
}
