// The one unit that holds Boost.Asio's and Boost.Beast's own definitions. Every unit that uses
// Boost is compiled with their separate-compilation switches (they come with Boost's target),
// so the rest include only declarations and templates instead of compiling these each time.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
