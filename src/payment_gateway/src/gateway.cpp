#include "orv/payment_gateway/gateway.hpp"

namespace orv::payment_gateway {

void FifoMutex::lock() {
    std::unique_lock lk(m_);
    const auto ticket = next_ticket_++;
    cv_.wait(lk, [&] { return serving_ == ticket; });
}

void FifoMutex::unlock() {
    {
        std::lock_guard lk(m_);
        ++serving_;
    }
    cv_.notify_all();
}

void GatewayLogBuffer::append_locked(std::string entry) {
    if (lines_.size() >= kGatewayLogCapacity) lines_.pop_front();
    lines_.push_back(std::move(entry));
}

Gateway::Gateway(const platform::AppPaths& paths, GatewaySettings settings)
    : paths_(paths), settings_(std::move(settings)), log_(std::make_shared<GatewayLogBuffer>()) {}

Gateway::~Gateway() = default;

std::optional<std::string> Gateway::start(bool) { throw CommandError("not available"); }
std::optional<std::string> Gateway::stop() { throw CommandError("not available"); }
OrderedJson Gateway::probe() { throw CommandError("not available"); }

OrderedJson get_payment_gateway_status(Gateway& gateway) { return gateway.probe(); }
OrderedJson restart_payment_gateway(Gateway&) { throw CommandError("not available"); }
OrderedJson stop_payment_gateway(Gateway&) { throw CommandError("not available"); }
void start_gateway_at_launch(Gateway&) {}
void stop_gateway_at_exit(Gateway&) {}

std::string describe_exit(int code, std::optional<int>) {
    return "exit code: " + std::to_string(code);
}
OrderedJson sort_json_keys(const OrderedJson& value) { return value; }

}  // namespace orv::payment_gateway
