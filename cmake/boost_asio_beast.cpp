// The one unit that holds Boost.Asio's and Boost.Beast's own definitions. Every unit of the
// build is compiled with their separate-compilation switches (set in the top-level CMake list),
// so the rest include only declarations and templates instead of compiling these each time.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
