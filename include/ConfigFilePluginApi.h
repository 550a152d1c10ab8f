// The export macro of the library. The library's own build defines CFP_API as the platform's
// export attribute; a host that includes these headers sees it empty, which is all that
// calling exported functions and classes needs.
#ifndef CONFIGFILEPLUGIN_API_H
#define CONFIGFILEPLUGIN_API_H

#ifndef CFP_API
#define CFP_API
#endif

#endif
