#pragma once

// The JSON records of the REST API, declared once as data. The same declarations validate
// request bodies (with the 422 problem list), shape every answer (declared keys in declared
// order, defaults filled in, undeclared keys dropped) and produce the schemas of /openapi.json.

#include <optional>
#include <string>
#include <vector>

#include "rg/json.hpp"

namespace rg::api {

enum class Kind { Text, Integer, Number, Boolean, Choice, Record, List, Object, Any };

struct Record;
struct Problem;

struct Field {
    std::string name;
    Kind kind = Kind::Text;
    bool required = true;
    bool nullable = false;
    Json default_value;                     // used when not required; null means "absent is null"
    bool omitted_when_absent = false;       // not required and left out of answers when absent
    std::optional<std::size_t> min_length;  // characters for texts, items for lists
    std::optional<std::size_t> max_length;
    std::optional<std::size_t> max_bytes;  // Kind::Object: its size written out compact
    std::optional<double> gt, ge, le;
    std::vector<std::string> choices;  // Kind::Choice, or the item choices of a list
    std::string choice_set;            // name of a shared value set (component), empty = inline
    const Record* record = nullptr;    // Kind::Record, or the item record of a list
    Kind item_kind = Kind::Any;        // Kind::List
    std::string description;
};

struct Record {
    std::string name;
    std::vector<Field> fields;
    std::string description;
    // A rule over several fields, run on the shaped record once its fields passed.
    void (*check)(const Json& shaped, const Json& loc, std::vector<Problem>& problems) = nullptr;
};

// Shared value sets.
const std::vector<std::string>& payment_methods();
const std::vector<std::string>& vat_codes();
const std::vector<std::string>& error_codes();
const std::vector<std::string>& refusal_codes();  // the job engine's refusals
const std::vector<std::string>& operator_action_codes();
const std::vector<std::string>& job_states();

struct ChoiceSet {
    std::string name;
    const std::vector<std::string>* values;
};
const std::vector<ChoiceSet>& choice_sets();

namespace records {
// Requests.
const Record& receipt_item();
const Record& payment_part();
const Record& customer_block();
const Record& receipt_request();
const Record& day_open_request();
const Record& day_close_request();
const Record& original_receipt_ref();
const Record& storno_request();
const Record& cash_movement_request();
const Record& plu_item();
const Record& plu_sync_request();
const Record& confirm_request();
const Record& sim_fault_request();
// Answers.
const Record& operator_action_out();
const Record& error_out();
const Record& job_out();
const Record& job_accepted();
const Record& capabilities_out();
const Record& limits_out();
const Record& day_state_out();
const Record& device_out();
const Record& health_out();
const Record& journal_entry_out();
// Refusal bodies.
const Record& validation_problem();     // one entry of a 422 `detail` list
const Record& http_validation_error();  // the 422 body
const Record& detail_out();             // refusals of the HTTP layer
const Record& engine_error_out();       // refusals of the job engine
}  // namespace records

// Every declared record, requests first, for the API description.
std::vector<const Record*> all_records();

// One entry of a 422 answer's `detail` list.
struct Problem {
    std::string type;
    Json loc;  // list
    std::string msg;
    Json input;
    Json ctx;  // object or null when the rule has no bound
};
Json problem_json(const Problem& p);

// A 422 answer lists at most this many problems, then one `too_many_problems` entry that counts
// the rest: a large body of bad items must not cost a large answer.
inline constexpr std::size_t kMaxProblems = 50;
// Appends a problem, or past the cap counts it in the closing entry.
void add_problem(std::vector<Problem>& problems, Problem problem);

// Checks `input` against `record`; problems are appended with `loc` starting at `loc_prefix`.
// Gives the shaped record (every declared field in order, defaults filled, unknown dropped);
// its content is meaningful only when no problem was added.
Json validate(const Record& record, const Json& input, const Json& loc_prefix,
              std::vector<Problem>& problems);

// Checks one field's value (used for query parameters, whose values arrive as text and are
// read by the field's kind first). Gives the read value.
Json validate_query_value(const Field& field, const std::string& text,
                          std::vector<Problem>& problems);

// Writes `values` in the record's form: declared keys in order, absent ones as their default
// (null when none) unless they are left out when absent; nested records are shaped too.
// Undeclared members are dropped.
Json shape(const Record& record, const Json& values);

// The JSON schema of a field or record, with `$ref` to components for records and value sets.
Json json_schema(const Field& field);
Json json_schema(const Record& record);

}  // namespace rg::api
