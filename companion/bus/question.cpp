// SPDX-License-Identifier: MIT
#include "bus/question.h"

#include "bus/notification_service.h"

namespace companion {

namespace {

question_outcome outcome_of(answer_kind kind) {
    switch (kind) {
        case answer_kind::action:
            return question_outcome::answered;
        case answer_kind::closed:
            return question_outcome::closed;
        case answer_kind::timed_out:
            return question_outcome::timed_out;
        case answer_kind::bus_lost:
            return question_outcome::bus_lost;
        case answer_kind::service_lost:
            return question_outcome::service_lost;
        case answer_kind::failed:
            break;
    }
    return question_outcome::failed;
}

}  // namespace

question_result ask(session_bus& bus, const notification& question,
                    std::uint64_t answer_bound_usec) {
    // A server the session starts beside the companion gets a moment to take its name.
    const notification_service service = find_notification_service(bus, bus.call_bound_usec);
    if (service.state == service_state::no_owner)
        return {question_outcome::no_service, {}};
    if (service.state != service_state::found)
        return {is_open(bus) ? question_outcome::failed : question_outcome::bus_lost, {}};
    if (!has_capability(service, "actions"))
        return {question_outcome::no_actions, {}};
    const bool listening = listen_for_answers(bus, service);
    const shown_notification shown =
        listening ? show_notification(bus, service, question) : shown_notification{};
    if (!shown.shown)
        return {is_open(bus) ? question_outcome::failed : question_outcome::bus_lost, {}};
    answer got = await_answer(bus, service, shown.id, answer_bound_usec);
    if (got.kind == answer_kind::timed_out)
        close_notification(bus, service, shown.id);
    return {outcome_of(got.kind), std::move(got.action)};
}

}  // namespace companion
