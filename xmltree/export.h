#pragma once

// The xmltree classes are the shared library's interface; they keep default visibility even
// when the library is built with hidden visibility.
#define XMLTREE_API __attribute__((visibility("default")))
