/*
 * Keeps the job state machine as one table of allowed edges, next to the text form of each state.
 * check_transition relies on is_allowed_transition, which searches the targets that
 * allowed_targets finds in the table; a miss becomes IllegalTransition. The JSON functions go
 * through the same names as to_string, so a state reads back from the text it was written as.
 */
#include "rg/job_state.hpp"

#include <algorithm>

namespace rg {

namespace {

using S = JobState;

constexpr std::array<S, 3> FROM_QUEUED = {S::SENDING, S::CANCELLED, S::FAILED};
constexpr std::array<S, 6> FROM_SENDING = {S::PRINTING,          S::DONE,   S::SENT_UNCONFIRMED,
                                           S::AWAITING_OPERATOR, S::FAILED, S::UNKNOWN};
constexpr std::array<S, 4> FROM_PRINTING = {S::DONE, S::FAILED, S::AWAITING_OPERATOR, S::UNKNOWN};
constexpr std::array<S, 2> TO_DONE_OR_FAILED = {S::DONE, S::FAILED};
constexpr std::array<S, 1> TO_QUEUED = {S::QUEUED};

// Indexed by the enum's numeric value, so the order must follow the declaration of JobState:
// PRINTING is 2 and NAMES[2] is "PRINTING".
constexpr std::array<std::string_view, 9> NAMES = {
    "QUEUED",           "SENDING",   "PRINTING", "DONE", "FAILED", "AWAITING_OPERATOR",
    "SENT_UNCONFIRMED", "CANCELLED", "UNKNOWN",
};

template <std::size_t N>
bool contains(const std::array<S, N>& set, S state) {
    return std::find(set.begin(), set.end(), state) != set.end();
}

}  // namespace

// The rows only view the arrays above, which live as long as the program. DONE has no way out,
// while FAILED and CANCELLED count as terminal yet may go back to QUEUED.
const std::array<TransitionRow, 9> ALLOWED_TRANSITIONS = {{
    {S::QUEUED, FROM_QUEUED},
    {S::SENDING, FROM_SENDING},
    {S::PRINTING, FROM_PRINTING},
    {S::DONE, {}},
    {S::FAILED, TO_QUEUED},
    {S::AWAITING_OPERATOR, TO_DONE_OR_FAILED},
    {S::SENT_UNCONFIRMED, TO_DONE_OR_FAILED},
    {S::CANCELLED, TO_QUEUED},
    {S::UNKNOWN, TO_DONE_OR_FAILED},
}};

std::string_view to_string(JobState state) { return NAMES[static_cast<std::size_t>(state)]; }

std::optional<JobState> job_state_from_string(std::string_view text) {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        if (NAMES[i] == text) return static_cast<JobState>(i);
    }
    return std::nullopt;
}

std::span<const JobState> allowed_targets(JobState from) {
    for (const auto& row : ALLOWED_TRANSITIONS) {
        if (row.from == from) return row.to;
    }
    return {};
}

bool is_allowed_transition(JobState from, JobState to) {
    auto targets = allowed_targets(from);
    return std::find(targets.begin(), targets.end(), to) != targets.end();
}

bool is_terminal(JobState state) { return contains(TERMINAL_STATES, state); }
bool is_confirmable(JobState state) { return contains(CONFIRMABLE_STATES, state); }
bool is_stable(JobState state) { return contains(STABLE_STATES, state); }

IllegalTransition::IllegalTransition(JobState current, JobState target)
    : std::runtime_error("Tiltott job-átmenet: " + std::string(to_string(current)) + " -> " +
                         std::string(to_string(target))),
      current_(current),
      target_(target) {}

void check_transition(JobState current, JobState target) {
    if (!is_allowed_transition(current, target)) throw IllegalTransition(current, target);
}

void to_json(Json& j, JobState state) { j = std::string(to_string(state)); }

void from_json(const Json& j, JobState& state) {
    // The type is tested first because get_ref throws its own error on a non-string; this way a
    // number or null ends in the same invalid_argument as an unknown text, with `state` left
    // untouched.
    auto parsed =
        j.is_string() ? job_state_from_string(j.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) throw std::invalid_argument("unknown job state: " + j.dump());
    state = *parsed;
}

}  // namespace rg
