// Boost.Asio's TLS definitions, compiled once for the units that use its TLS streams; apart from
// the rest of Asio so that only those link OpenSSL.
#include <boost/asio/ssl/impl/src.hpp>
