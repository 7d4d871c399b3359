/*
 * Runs a thread that polls the pseudo-terminal's master and writes the prepared answer for each
 * enquiry byte it reads.
 */
#include "tools/pcmachine/emulators/com1_starter.h"

#include <poll.h>
#include <unistd.h>

#include "bootdisk/link_protocol.h"

namespace pcmachine {

BootStarter::BootStarter(char menu_key, const std::string& tail) {
    const std::string answer = std::string(1, char(bootlink::pick)) + menu_key + tail + char(bootlink::pick_end);
    const int master = pty_.master;
    answer_ = std::thread([this, master, answer] {
        char chunk[256];
        while (!stopping_) {
            pollfd p{master, POLLIN, 0};
            // The timeout lets the loop look at stopping_ again while the line is silent.
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i)
                if (uint8_t(chunk[i]) == bootlink::enq && ::write(master, answer.data(), answer.size()) < 0) return;
        }
    });
}

BootStarter::~BootStarter() {
    stopping_ = true;
    // Joined before pty_ is destroyed, as the thread still uses the master it closes.
    if (answer_.joinable()) answer_.join();
}

}  // namespace pcmachine
