// SPDX-License-Identifier: MIT
// A notification service for the tests: it owns the service's name on the bus it is given, says
// on stdout, one line each, what it was asked, and sends the signals that stdin tells it to.
//   notification_server [--capabilities=a,b,...] [--silent] [--companion=NAME]
// --silent: GetCapabilities is never answered. NAME is the bus name of the companion, to which
// another connection sends its signals directly as well. Output lines, fields apart by tabs, with
// tab, newline and backslash written \t, \n and \\:
//   ready
//   capabilities
//   notify  ID  APP  REPLACES-ID  ICON  SUMMARY  BODY  ACTIONS  HINTS  TIMEOUT
//     (ACTIONS: id=label;...  HINTS: name=type:value;...)
//   close  ID
// Input lines: "action ID KEY", "closed ID REASON", and "foreign-action ID KEY", which another
// connection of this process sends, to everyone and to the companion alone. It ends at the end of
// its input or when the bus goes.
#include <sys/epoll.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";
constexpr const char* service_interface = "org.freedesktop.Notifications";

struct server {
    sd_bus* bus = nullptr;
    sd_bus* other = nullptr;  // another connection, another sender
    sd_event* event = nullptr;
    std::vector<std::string> capabilities;
    bool silent = false;
    std::uint32_t last_id = 0;
    std::string companion;
    std::string input;
};

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void record(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line.append(line.empty() ? "" : "\t").append(escaped(field));
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int get_capabilities(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
    server& s = *static_cast<server*>(data);
    record({"capabilities"});
    if (s.silent)
        return 1;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& capability : s.capabilities)
        if (r >= 0)
            r = sd_bus_message_append(reply, "s", capability.c_str());
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// One hint as name=type:value; a type the tests do not send is shown as its signature alone.
int read_hint(sd_bus_message* call, std::string& hints) {
    int r = sd_bus_message_enter_container(call, 'e', "sv");
    if (r <= 0)
        return r;
    const char* name = nullptr;
    const char* contents = nullptr;
    char type = 0;
    if ((r = sd_bus_message_read(call, "s", &name)) < 0 ||
        (r = sd_bus_message_peek_type(call, &type, &contents)) < 0 ||
        (r = sd_bus_message_enter_container(call, 'v', contents)) < 0)
        return r;
    std::string value = std::string(contents) + ":";
    if (std::strcmp(contents, "s") == 0) {
        const char* text = nullptr;
        r = sd_bus_message_read(call, "s", &text);
        value += text;
    } else if (std::strcmp(contents, "b") == 0) {
        int flag = 0;
        r = sd_bus_message_read(call, "b", &flag);
        value += flag ? "true" : "false";
    } else if (std::strcmp(contents, "y") == 0) {
        std::uint8_t byte = 0;
        r = sd_bus_message_read(call, "y", &byte);
        value += std::to_string(byte);
    } else if (std::strcmp(contents, "i") == 0) {
        std::int32_t number = 0;
        r = sd_bus_message_read(call, "i", &number);
        value += std::to_string(number);
    } else {
        r = sd_bus_message_skip(call, contents);
    }
    if (r < 0 || (r = sd_bus_message_exit_container(call)) < 0 ||
        (r = sd_bus_message_exit_container(call)) < 0)
        return r;
    hints.append(hints.empty() ? "" : ";").append(name).append("=").append(value);
    return 1;
}

int notify(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
    server& s = *static_cast<server*>(data);
    const char* app = nullptr;
    std::uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int r = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
    if (r < 0)
        return r;
    std::string actions;
    if ((r = sd_bus_message_enter_container(call, 'a', "s")) < 0)
        return r;
    const char* id = nullptr;
    const char* label = nullptr;
    while ((r = sd_bus_message_read(call, "ss", &id, &label)) > 0)
        actions.append(actions.empty() ? "" : ";").append(id).append("=").append(label);
    if (r < 0 || (r = sd_bus_message_exit_container(call)) < 0)
        return r;
    std::string hints;
    if ((r = sd_bus_message_enter_container(call, 'a', "{sv}")) < 0)
        return r;
    while ((r = read_hint(call, hints)) > 0) {
    }
    if (r < 0 || (r = sd_bus_message_exit_container(call)) < 0)
        return r;
    std::int32_t timeout = 0;
    if ((r = sd_bus_message_read(call, "i", &timeout)) < 0)
        return r;
    const std::uint32_t given = replaces != 0 && replaces <= s.last_id ? replaces : ++s.last_id;
    record({"notify", std::to_string(given), app, std::to_string(replaces), icon, summary, body,
            actions, hints, std::to_string(timeout)});
    return sd_bus_reply_method_return(call, "u", given);
}

int close_notification(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
    server& s = *static_cast<server*>(data);
    std::uint32_t id = 0;
    int r = sd_bus_message_read(call, "u", &id);
    if (r < 0)
        return r;
    record({"close", std::to_string(id)});
    r = sd_bus_reply_method_return(call, "");
    if (r >= 0)
        r = sd_bus_emit_signal(s.bus, service_path, service_interface, "NotificationClosed", "uu",
                               id, std::uint32_t{3});
    return r;
}

int server_information(sd_bus_message* call, void* /*data*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(call, "ssss", "test server", "brindle", "1", "1.2");
}

const sd_bus_vtable service_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetCapabilities", "", "as", get_capabilities, 0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
    SD_BUS_METHOD("CloseNotification", "u", "", close_notification, 0),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", server_information, 0),
    SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
    SD_BUS_SIGNAL("ActionInvoked", "us", 0),
    SD_BUS_VTABLE_END,
};

void run_command(server& s, const std::string& line) {
    std::istringstream words(line);
    std::string command, key;
    std::uint32_t id = 0;
    words >> command >> id >> key;
    if (command == "action") {
        sd_bus_emit_signal(s.bus, service_path, service_interface, "ActionInvoked", "us", id,
                           key.c_str());
    } else if (command == "closed") {
        sd_bus_emit_signal(s.bus, service_path, service_interface, "NotificationClosed", "uu", id,
                           static_cast<std::uint32_t>(std::stoul(key)));
    } else if (command == "foreign-action") {
        sd_bus_emit_signal(s.other, service_path, service_interface, "ActionInvoked", "us", id,
                           key.c_str());
        sd_bus_message* direct = nullptr;
        if (!s.companion.empty() &&
            sd_bus_message_new_signal(s.other, &direct, service_path, service_interface,
                                      "ActionInvoked") >= 0 &&
            sd_bus_message_append(direct, "us", id, key.c_str()) >= 0 &&
            sd_bus_message_set_destination(direct, s.companion.c_str()) >= 0)
            sd_bus_send(s.other, direct, nullptr);
        sd_bus_message_unref(direct);
        // Once the bus has answered this, it has sent the signal on to whoever listens, before
        // anything the service's own connection sends next.
        sd_bus_call_method(s.other, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, "");
    } else {
        std::fprintf(stderr, "notification_server: unknown command: %s\n", line.c_str());
    }
    sd_bus_flush(s.bus);
}

int on_input(sd_event_source* /*source*/, int fd, std::uint32_t /*events*/, void* data) {
    server& s = *static_cast<server*>(data);
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        if (n < 0 && errno == EINTR)
            return 0;
        return sd_event_exit(s.event, 0);
    }
    s.input.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = s.input.find('\n')) != std::string::npos;) {
        run_command(s, s.input.substr(0, end));
        s.input.erase(0, end + 1);
    }
    return 0;
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

int fail(const char* what, int r) {
    std::fprintf(stderr, "notification_server: %s: %s\n", what, std::strerror(-r));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    server s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--capabilities="))
            s.capabilities = split(std::string(argument.substr(15)));
        else if (argument.starts_with("--companion="))
            s.companion = argument.substr(12);
        else if (argument == "--silent")
            s.silent = true;
    }
    int r = sd_bus_open_user(&s.bus);
    if (r < 0)
        return fail("bus", r);
    if ((r = sd_bus_open_user(&s.other)) < 0)
        return fail("second connection", r);
    if ((r = sd_bus_add_object_vtable(s.bus, nullptr, service_path, service_interface,
                                      service_vtable, &s)) < 0)
        return fail("object", r);
    if ((r = sd_bus_request_name(s.bus, service_name, 0)) < 0)
        return fail("name", r);
    if ((r = sd_event_default(&s.event)) < 0)
        return fail("event loop", r);
    sd_bus_set_exit_on_disconnect(s.bus, 1);
    sd_bus_set_exit_on_disconnect(s.other, 1);
    if ((r = sd_bus_attach_event(s.bus, s.event, 0)) < 0 ||
        (r = sd_bus_attach_event(s.other, s.event, 0)) < 0 ||
        (r = sd_event_add_io(s.event, nullptr, STDIN_FILENO, EPOLLIN, on_input, &s)) < 0)
        return fail("event sources", r);
    record({"ready"});
    r = sd_event_loop(s.event);
    sd_bus_flush_close_unref(s.other);
    sd_bus_flush_close_unref(s.bus);
    sd_event_unref(s.event);
    return r < 0 ? fail("event loop", r) : 0;
}
