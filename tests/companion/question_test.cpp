// SPDX-License-Identifier: MIT
// The question asked through a notification, against a real session bus and a notification
// service of the tests' own: what is shown, and which answers are taken.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bus/companion_session.h"
#include "bus/question.h"
#include "common/named_cases.h"
#include "test_bus.h"
#include "test_service.h"

namespace {

using companion::question_outcome;
using companion::session_state;
using companion_testing::service_record;
using testing_support::PrintTo;  // NOLINT(misc-unused-using-decls)

// Short enough for a test, long enough for a loaded machine.
constexpr std::uint64_t test_call_bound_usec = 2'000'000;

companion::notification sample_question() {
    companion::notification question;
    question.app_name = "xdg-homeplaces-ask";
    question.replaces_id = 0;
    question.app_icon = "folder";
    question.summary = "Folders have names of another language";
    question.body = "Schreibtisch → Bureau\nBilder & Fotos → <Images>";
    question.actions = {{"rename", "Rename folders"}, {"keep", "Keep names"}};
    question.hints = {{"desktop-entry", std::string("xdg-homeplaces-ask")},
                      {"urgency", std::uint8_t{1}},
                      {"resident", true},
                      {"x-test-number", std::int32_t{-7}}};
    question.timeout_ms = 0;
    return question;
}

// What a companion does, on a thread: take the session's name, then ask.
struct companion_run {
    session_state state = session_state::failed;
    companion::question_result result;
};

struct background_companion {
    std::thread thread;
    int ended = eventfd(0, EFD_CLOEXEC);
    companion_run run;

    ~background_companion() {
        if (thread.joinable())
            thread.join();
        close(ended);
    }
};

companion_run run_companion(const companion::notification& question,
                            std::uint64_t answer_bound_usec, std::uint64_t call_bound_usec) {
    companion_run run;
    companion::companion_session session = companion::start_companion_session(call_bound_usec);
    run.state = session.state;
    if (session.state == session_state::ready)
        run.result = companion::ask(session.bus, question, answer_bound_usec);
    return run;
}

void start_in_background(background_companion& companion, const companion::notification& question,
                         std::uint64_t answer_bound_usec,
                         std::uint64_t call_bound_usec = test_call_bound_usec) {
    companion.thread = std::thread([&companion, question, answer_bound_usec, call_bound_usec] {
        companion.run = run_companion(question, answer_bound_usec, call_bound_usec);
        const std::uint64_t one = 1;
        (void)!write(companion.ended, &one, sizeof one);
    });
}

companion_run finish(background_companion& companion) {
    companion.thread.join();
    return companion.run;
}

struct QuestionBus : ::testing::Test {
    companion_testing::test_bus bus;

    void SetUp() override {
        if (companion_testing::dbus_daemon_program().empty())
            GTEST_SKIP() << "dbus-daemon is not installed, so there is no session bus to test on";
        ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_bus(bus));
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    }
    void TearDown() override {
        companion_testing::stop_test_bus(bus);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

std::size_t count_of(const std::vector<service_record>& records, const std::string& kind) {
    std::size_t count = 0;
    for (const service_record& record : records)
        count += record.at(0) == kind ? 1 : 0;
    return count;
}

// After the service has shown the notification, the test does these steps in turn: a line for
// the service, where {id} stands for the notification's id and {other} for another id, or
// "kill the bus" or "stop the service".
struct question_case {
    const char* name;
    bool service_runs;
    std::vector<std::string> service_arguments;
    std::vector<std::string> after_shown;
    std::uint64_t answer_bound_usec;
    std::uint64_t call_bound_usec;
    question_outcome outcome;
    const char* action;
    std::size_t shown;   // Notify calls the service saw
    std::size_t closed;  // CloseNotification calls the service saw, each for the shown id
};

constexpr std::uint64_t minutes = 60'000'000;

const question_case question_cases[] = {
    {"ActionChosen",
     true,
     {"--capabilities=actions,body"},
     {"action {id} rename", "closed {id} 2"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::answered,
     "rename",
     1,
     0},
    {"ClosedUnanswered",
     true,
     {"--capabilities=actions,body"},
     {"closed {id} 2"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::closed,
     "",
     1,
     0},
    {"ExpiredByTheService",
     true,
     {"--capabilities=actions"},
     {"closed {id} 1"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::closed,
     "",
     1,
     0},
    {"NoOwnerShowsNothing",
     false,
     {},
     {},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::no_service,
     "",
     0,
     0},
    {"NoActionsCapabilityShowsNothing",
     true,
     {"--capabilities=body,body-markup,persistence"},
     {},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::no_actions,
     "",
     0,
     0},
    {"ServiceThatNeverAnswersShowsNothing",
     true,
     {"--capabilities=actions", "--silent"},
     {},
     10 * minutes,
     200'000,
     question_outcome::failed,
     "",
     0,
     0},
    {"BusGoneMidWait",
     true,
     {"--capabilities=actions"},
     {"kill the bus"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::bus_lost,
     "",
     1,
     0},
    {"ServiceGoneMidWait",
     true,
     {"--capabilities=actions"},
     {"stop the service"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::service_lost,
     "",
     1,
     0},
    {"SignalsOfOtherSendersAndIdsIgnored",
     true,
     {"--capabilities=actions"},
     {"foreign-action {id} rename", "closed {other} 2", "action {other} rename",
      "foreign-action {id} rename", "action {id} keep"},
     10 * minutes,
     test_call_bound_usec,
     question_outcome::answered,
     "keep",
     1,
     0},
    {"BoundExpiringClosesTheNotification",
     true,
     {"--capabilities=actions"},
     {},
     100'000,
     test_call_bound_usec,
     question_outcome::timed_out,
     "",
     1,
     1},
};

std::string with_ids(std::string step, std::uint32_t id) {
    for (const auto& [mark, value] : {std::pair<std::string, std::uint32_t>{"{id}", id},
                                      std::pair<std::string, std::uint32_t>{"{other}", id + 1}}) {
        if (const std::size_t at = step.find(mark); at != std::string::npos)
            step.replace(at, mark.size(), std::to_string(value));
    }
    return step;
}

struct Question : QuestionBus, ::testing::WithParamInterface<question_case> {};

TEST_P(Question, AnswersAreTakenOnlyAsTheServiceGivesThem) {
    const question_case& c = GetParam();
    companion_testing::test_service service;
    if (c.service_runs) {
        std::vector<std::string> arguments = c.service_arguments;
        arguments.push_back(std::string("--companion=") + companion::companion_bus_name);
        ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_service(service, bus, arguments));
    }
    background_companion companion;
    start_in_background(companion, sample_question(), c.answer_bound_usec, c.call_bound_usec);

    std::vector<service_record> records;
    std::uint32_t id = 0;
    if (c.service_runs) {
        // Up to the notification, or until the companion ends without one.
        while (std::optional<service_record> record =
                   companion_testing::next_record(service, companion.ended)) {
            records.push_back(*record);
            if (record->at(0) == "notify") {
                id = static_cast<std::uint32_t>(std::stoul(record->at(1)));
                break;
            }
        }
    }
    if (id != 0) {
        for (const std::string& step : c.after_shown) {
            if (step == "kill the bus")
                companion_testing::kill_test_bus(bus);
            else if (step == "stop the service")
                close_input(service.process);
            else
                ASSERT_NO_FATAL_FAILURE(write_line(service.process, with_ids(step, id)));
        }
    }
    const companion_run run = finish(companion);
    if (c.service_runs) {
        const std::vector<service_record> rest = companion_testing::finish_service(service);
        records.insert(records.end(), rest.begin(), rest.end());
    }

    EXPECT_EQ(run.state, session_state::ready);
    EXPECT_EQ(run.result.outcome, c.outcome);
    EXPECT_EQ(run.result.action, c.action);
    EXPECT_EQ(count_of(records, "notify"), c.shown);
    EXPECT_EQ(count_of(records, "close"), c.closed);
    for (const service_record& record : records) {
        if (record.at(0) == "close") {
            EXPECT_EQ(record.at(1), std::to_string(id));
        }
    }
    EXPECT_FALSE(companion_testing::service_was_started(bus))
        << "the companion had the bus start the notification service";
}

INSTANTIATE_TEST_SUITE_P(Cases, Question, ::testing::ValuesIn(question_cases),
                         testing_support::case_name{});

// The notification as the service receives it, the id of one it replaces included; a service
// that reads markup in the body gets the body's special characters as entities.
struct shown_case {
    const char* name;
    const char* capabilities;
    std::uint32_t replaces_id;
    const char* body;
};

const shown_case shown_cases[] = {
    {"PlainBody", "--capabilities=actions,body", 0,
     "Schreibtisch → Bureau\nBilder & Fotos → <Images>"},
    {"MarkupBodyReplacingAnother", "--capabilities=actions,body,body-markup", 7,
     "Schreibtisch → Bureau\nBilder &amp; Fotos → &lt;Images&gt;"},
};

struct Shown : QuestionBus, ::testing::WithParamInterface<shown_case> {};

TEST_P(Shown, TheServiceGetsTheNotificationAsGiven) {
    companion_testing::test_service service;
    ASSERT_NO_FATAL_FAILURE(
        companion_testing::start_test_service(service, bus, {GetParam().capabilities}));
    companion::notification question = sample_question();
    question.replaces_id = GetParam().replaces_id;
    background_companion companion;
    start_in_background(companion, question, 10 * minutes);
    std::optional<service_record> shown;
    while ((shown = companion_testing::next_record(service, companion.ended)) &&
           shown->at(0) != "notify") {
    }
    ASSERT_TRUE(shown.has_value()) << "nothing was shown";
    ASSERT_NO_FATAL_FAILURE(write_line(service.process, "closed " + shown->at(1) + " 2"));
    EXPECT_EQ(finish(companion).result.outcome, question_outcome::closed);
    companion_testing::finish_service(service);

    const service_record expected{"notify",
                                  shown->at(1),
                                  "xdg-homeplaces-ask",
                                  std::to_string(GetParam().replaces_id),
                                  "folder",
                                  "Folders have names of another language",
                                  GetParam().body,
                                  "rename=Rename folders;keep=Keep names",
                                  std::string("desktop-entry=s:xdg-homeplaces-ask;urgency=y:1;") +
                                      "resident=b:true;x-test-number=i:-7",
                                  "0"};
    EXPECT_EQ(*shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Shown, ::testing::ValuesIn(shown_cases),
                         testing_support::case_name{});

// A second start while the question is open takes no name and so shows nothing; once the
// first has ended, the name is free again.
TEST_F(QuestionBus, SecondStartWhileAskingShowsNothing) {
    companion_testing::test_service service;
    ASSERT_NO_FATAL_FAILURE(
        companion_testing::start_test_service(service, bus, {"--capabilities=actions"}));
    background_companion first;
    start_in_background(first, sample_question(), 10 * minutes);
    std::optional<service_record> shown;
    while ((shown = companion_testing::next_record(service, first.ended)) &&
           shown->at(0) != "notify") {
    }
    ASSERT_TRUE(shown.has_value()) << "the first start showed nothing";

    const companion_run second =
        run_companion(sample_question(), 10 * minutes, test_call_bound_usec);
    EXPECT_EQ(second.state, session_state::already_running);

    ASSERT_NO_FATAL_FAILURE(write_line(service.process, "closed " + shown->at(1) + " 2"));
    EXPECT_EQ(finish(first).result.outcome, question_outcome::closed);
    EXPECT_EQ(companion::start_companion_session(test_call_bound_usec).state, session_state::ready);
    EXPECT_EQ(count_of(companion_testing::finish_service(service), "notify"), 0U)
        << "the second start showed a notification";
}

// A server that the session starts beside the companion may take its name a moment after the
// companion first looks: it is asked all the same, and nothing has the bus start it.
TEST_F(QuestionBus, ServiceTakingItsNameJustAfterTheLookIsAsked) {
    background_companion companion;
    start_in_background(companion, sample_question(), 10 * minutes, 10'000'000);
    // Long enough for the companion to have looked and found no owner, well within its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    companion_testing::test_service service;
    ASSERT_NO_FATAL_FAILURE(companion_testing::start_test_service(
        service, bus,
        {"--capabilities=actions", std::string("--companion=") + companion::companion_bus_name}));
    std::optional<service_record> shown;
    while ((shown = companion_testing::next_record(service, companion.ended)) &&
           shown->at(0) != "notify") {
    }
    ASSERT_TRUE(shown.has_value()) << "the service that came a moment late was not asked";
    ASSERT_NO_FATAL_FAILURE(write_line(service.process, "closed " + shown->at(1) + " 2"));
    EXPECT_EQ(finish(companion).result.outcome, question_outcome::closed);
    companion_testing::finish_service(service);
    EXPECT_FALSE(companion_testing::service_was_started(bus));
}

// Without a bus to reach, nothing is shown and nothing waits.
TEST(QuestionWithoutBus, NoBusIsNoSession) {
    testing_support::temp_dir runtime;
    struct environment_case {
        const char* name;
        const char* address;  // nullptr: unset
        const char* runtime_dir;
    } cases[] = {
        {"an address with nothing there", "unix:path=/nonexistent/bus", nullptr},
        {"no address and no bus in the runtime directory", nullptr, runtime.path.c_str()},
        {"neither an address nor a runtime directory", nullptr, nullptr},
    };
    for (const environment_case& c : cases) {
        if (c.address != nullptr)
            setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.runtime_dir != nullptr)
            setenv("XDG_RUNTIME_DIR", c.runtime_dir, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(companion::start_companion_session(test_call_bound_usec).state,
                  session_state::no_bus)
            << c.name;
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
