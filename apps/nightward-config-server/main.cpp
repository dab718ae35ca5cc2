// nightward-config-server: serves a JSON file of remote values (the ad switches, the live
// version) to the game's remote-configuration client, for tests and for players who run their
// own. The file is read again at every request, so edits show at the game's next fetch.
//
//   nightward-config-server --file values.json [--host 127.0.0.1] [--port 8087]
//   nightward --remote-config http://127.0.0.1:8087/config
//
// The file is a JSON object of key -> text, number or boolean. A broken file is answered with
// 500 and a message naming what is wrong, never with half of it.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

httplib::Server* gServer = nullptr;
void OnSignal(int) {
    if (gServer) gServer->stop();
}

void Help() {
    std::printf(
        "nightward-config-server --file FILE [--host ADDRESS] [--port N] [--path /config]\n"
        "Serves FILE (a JSON object of remote values) at GET PATH for the game's\n"
        "--remote-config URL. Defaults: host 127.0.0.1, port 8087, path /config;\n"
        "--port 0 picks a free port. The address it listens on is printed on start.\n");
}

// The values, checked: an object whose values are text, numbers, booleans or null.
bool ReadValues(const std::string& file, std::string& body, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot read " + file;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded()) {
        why = file + " is not JSON";
        return false;
    }
    if (!doc.is_object()) {
        why = file + " is not a JSON object of key -> value";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.value().is_object() || it.value().is_array()) {
            why = file + ": the value of \"" + it.key() + "\" is neither text, a number nor a boolean";
            return false;
        }
    body = doc.dump();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, host = "127.0.0.1", path = "/config";
    int port = 8087;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nightward-config-server: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            Help();
            return 0;
        } else if (a == "--file") {
            file = value();
        } else if (a == "--host") {
            host = value();
        } else if (a == "--port") {
            const std::string v = value();
            char* end = nullptr;
            const long p = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || p < 0 || p > 65535) {
                std::fprintf(stderr, "nightward-config-server: --port needs 0..65535, not \"%s\"\n", v.c_str());
                return 2;
            }
            port = static_cast<int>(p);
        } else if (a == "--path") {
            path = value();
            if (path.empty() || path[0] != '/') {
                std::fprintf(stderr, "nightward-config-server: --path must start with /\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "nightward-config-server: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        Help();
        return 2;
    }
    std::string body, why;
    if (!ReadValues(file, body, why)) {
        std::fprintf(stderr, "nightward-config-server: %s\n", why.c_str());
        return 2;
    }

    httplib::Server server;
    server.Get(path, [&](const httplib::Request&, httplib::Response& res) {
        std::string b, w;
        if (!ReadValues(file, b, w)) {
            res.status = 500;
            res.set_content(nlohmann::json{{"error", w}}.dump(), "application/json");
            std::fprintf(stderr, "nightward-config-server: %s\n", w.c_str());
            return;
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(b, "application/json");
    });
    if (port == 0) {
        port = server.bind_to_any_port(host);
        if (port < 0) {
            std::fprintf(stderr, "nightward-config-server: cannot listen on %s\n", host.c_str());
            return 1;
        }
    } else if (!server.bind_to_port(host, port)) {
        std::fprintf(stderr, "nightward-config-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    gServer = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("nightward-config-server: serving %s at http://%s:%d%s\n", file.c_str(), host.c_str(), port, path.c_str());
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
