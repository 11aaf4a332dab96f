// kestrovane-local-api: the local stand-in for the cloud service.
//   kestrovane-local-api [--port 8025] [--db FILE] [--seed-demo] [--demo-email E] [--demo-password P]
//                        [--access-ttl SECONDS] [--test-control] [--quiet]
//                        [--update none|soft|force] [--update-version V] [--update-build N]
//                        [--update-url URL] [--update-notes TEXT] [--demo-clip FILE.mp4]...
//                        [--flag-dir DIR] [--map-data-dir DIR] [--tip-dir DIR] [--seed-large]

#include "local_api_server.h"
#include "tip_files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// This type is one that a signal handler may write and the main loop may read; volatile makes the
// loop read it anew each time.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag. Stopping the server is left to main(), because little else may be called
// from inside a signal handler.
void onSignal(int)
{
    g_stop = 1;
}

} // namespace

// Reads the arguments, seeds the accounts, then serves until SIGINT or SIGTERM. The exit code is 2
// for an unknown argument, a missing value or a bad --update word, 1 when seeding or serving
// throws or a clip cannot be read, and 0 after a normal stop.
int main(int argc, char **argv)
{
    localapi::Options options;
    // Replaces the default of 0 in Options; --port 0 still asks for a free port.
    options.port = 8025;
    bool seedDemo = false;
    bool seedLarge = false; // a second account with 5,000 dives, for scrolling
    std::vector<std::string> demoClips; // files whose bytes join the demo library as videos
    std::string demoEmail = "demo@kestrovane.local";
    // The environment variable only sets the default, which --demo-password overrides. The large
    // account is seeded with the same password.
    std::string demoPassword
        = std::getenv("KESTROVANE_DEMO_PASSWORD") ? std::getenv("KESTROVANE_DEMO_PASSWORD") : "kestrovane-demo";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the value after the current argument and moves i past it, so the loop does not see
        // it as an option. With "--port 9000" at index 1 it returns argv[2], and the loop goes on
        // at 3. A value is taken as it stands, even if it begins with two dashes.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port")
            options.port = std::stoi(next());
        else if (arg == "--db")
            options.dbPath = next();
        else if (arg == "--seed-demo")
            seedDemo = true;
        else if (arg == "--seed-large")
            seedLarge = true;
        else if (arg == "--demo-clip")
            demoClips.push_back(next());
        else if (arg == "--demo-email")
            demoEmail = next();
        else if (arg == "--demo-password")
            demoPassword = next();
        else if (arg == "--access-ttl")
            options.accessTokenLifetime = std::chrono::seconds(std::stoi(next()));
        else if (arg == "--test-control")
            options.testControl = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg == "--update") {
            options.clientUpdate.update = next();
            if (options.clientUpdate.update != "none" && options.clientUpdate.update != "soft"
                && options.clientUpdate.update != "force") {
                std::fprintf(stderr, "--update takes none, soft or force\n");
                return 2;
            }
        } else if (arg == "--update-version")
            options.clientUpdate.latestVersion = next();
        else if (arg == "--update-build")
            options.clientUpdate.latestBuild = std::stoll(next());
        else if (arg == "--update-url")
            options.clientUpdate.downloadUrl = next();
        else if (arg == "--update-notes")
            options.clientUpdate.notes = next();
        else if (arg == "--flag-dir")
            options.flagDir = next();
        else if (arg == "--map-data-dir")
            options.mapDataDir = next();
        else if (arg == "--tip-dir")
            localapi::setTipDirectory(next());
        else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            return 2;
        }
    }

    try {
        localapi::Server server(options);
        // Clips are read only inside this branch, so --demo-clip has no effect without
        // --seed-demo. Seeding is finished before start(), so no request meets half-filled
        // accounts.
        if (seedDemo) {
            server.seedDemo(demoEmail, demoPassword);
            server.seedDemoLogbook(demoEmail);
            server.seedDemoSitePhotos(demoEmail);
            std::vector<std::pair<std::string, std::string>> clips;
            for (const std::string &path : demoClips) {
                std::ifstream in(path, std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                // A file that cannot be opened shows in the state of in. An empty file shows only
                // in the empty text, because inserting nothing sets the failure bit on bytes and
                // not on in.
                if (!in || bytes.str().empty()) {
                    std::fprintf(stderr, "cannot read the demo clip %s\n", path.c_str());
                    return 1;
                }
                // Keeps the file name alone: "/tmp/reef.mp4" becomes "reef.mp4". Without a slash
                // find_last_of gives npos, and adding 1 wraps to 0, so the whole path is kept.
                clips.emplace_back(path.substr(path.find_last_of('/') + 1), bytes.str());
            }
            server.seedDemoClips(demoEmail, clips);
        }
        if (seedLarge) {
            server.seedLargeLogbook("many@kestrovane.local", demoPassword);
            std::fprintf(stderr, "large account: many@kestrovane.local\n");
        }
        server.start();
        // Installed only after seeding and start(); until then a signal has its default effect and
        // ends the process at once.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::fprintf(
            stderr, "local API server on %s (database %s)\n", server.baseUrl().c_str(), options.dbPath.c_str());
        if (seedDemo)
            std::fprintf(stderr, "demo account: %s\n", demoEmail.c_str());
        while (!g_stop)
            pause();
        server.stop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "local API server: %s\n", e.what());
        return 1;
    }
    return 0;
}
