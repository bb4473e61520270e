#include "App/Application.h"
#include "Platform/HeapWarmer.h"

#include <cstddef>

namespace {
// About what start-up allocates before the title is shown.
constexpr std::size_t kStartUpHeap = std::size_t(64) << 20;
} // namespace

int main() {
    plat::HeapWarmer warmer;
    warmer.Start(kStartUpHeap);
    Application application;
    return application.Run();
}
