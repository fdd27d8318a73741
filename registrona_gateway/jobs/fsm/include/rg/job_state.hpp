#pragma once

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rg/json.hpp"

namespace rg {

// The value of each state is its name; that text travels in the store, the journal and events.
enum class JobState {
    QUEUED,
    SENDING,
    PRINTING,
    DONE,
    FAILED,
    AWAITING_OPERATOR,
    SENT_UNCONFIRMED,
    CANCELLED,
    UNKNOWN,
};

inline constexpr std::array<JobState, 9> ALL_JOB_STATES = {
    JobState::QUEUED,  JobState::SENDING,           JobState::PRINTING,         JobState::DONE,
    JobState::FAILED,  JobState::AWAITING_OPERATOR, JobState::SENT_UNCONFIRMED, JobState::CANCELLED,
    JobState::UNKNOWN,
};

std::string_view to_string(JobState state);
// Absent for a text that names no state (exact, case-sensitive).
std::optional<JobState> job_state_from_string(std::string_view text);

// The allowed targets of `from`, in the order of the transition table. Every edge not listed
// is forbidden, a state to itself included.
std::span<const JobState> allowed_targets(JobState from);
bool is_allowed_transition(JobState from, JobState to);

// The table as a whole: one row per state, in state order.
struct TransitionRow {
    JobState from;
    std::span<const JobState> to;
};
extern const std::array<TransitionRow, 9> ALLOWED_TRANSITIONS;

inline constexpr std::array<JobState, 3> TERMINAL_STATES = {JobState::DONE, JobState::FAILED,
                                                            JobState::CANCELLED};
inline constexpr std::array<JobState, 3> CONFIRMABLE_STATES = {
    JobState::AWAITING_OPERATOR, JobState::SENT_UNCONFIRMED, JobState::UNKNOWN};
inline constexpr std::array<JobState, 6> STABLE_STATES = {JobState::DONE,
                                                          JobState::FAILED,
                                                          JobState::CANCELLED,
                                                          JobState::AWAITING_OPERATOR,
                                                          JobState::SENT_UNCONFIRMED,
                                                          JobState::UNKNOWN};

bool is_terminal(JobState state);
bool is_confirmable(JobState state);
bool is_stable(JobState state);

// A forbidden edge. what() is "Tiltott job-átmenet: {current} -> {target}".
class IllegalTransition : public std::runtime_error {
  public:
    IllegalTransition(JobState current, JobState target);
    JobState current() const { return current_; }
    JobState target() const { return target_; }

  private:
    JobState current_;
    JobState target_;
};

// Returns when `target` is an allowed target of `current`; throws IllegalTransition otherwise.
void check_transition(JobState current, JobState target);

// JSON form: the state's text. Reading an unknown text throws std::invalid_argument.
void to_json(Json& j, JobState state);
void from_json(const Json& j, JobState& state);

}  // namespace rg
