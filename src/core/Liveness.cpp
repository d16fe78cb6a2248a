/*
 * Keeps the sink in an atomic pointer, so it may be set on one thread while another reports; each
 * report loads it once.
 */
#include "core/Liveness.h"

#include <atomic>

namespace {
std::atomic<AliveSink> sink{nullptr};
}  // namespace

void setAliveSink(AliveSink s) noexcept { sink.store(s); }

void reportAlive() noexcept {
    if (const AliveSink s = sink.load()) s();
}

bool aliveSinkInstalled() noexcept { return sink.load() != nullptr; }
