// The browser's FLIC writer: the C API's write calls, which web/CMakeLists.txt exports from
// the library; nothing of the reader module is linked in.
