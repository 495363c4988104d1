// Warden, the privileged helper tool: started on demand by launchd, which hands it the socket of
// its Mach service, and ended by its idle timer.

#include "Warden/Helper.hpp"

int main() {
    helper = std::make_shared<Helper>();
    helper->run();
}
