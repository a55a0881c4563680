// What the fuzz targets share: a check that stops the run at once when a
// property of a reader breaks, so that libFuzzer keeps the input and the
// corpus replay fails on it, a session on a fake machine to read from, and
// a way to run a step that may fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/session/failure.h"
#include "door/session/session.h"
#include "layers/platform/fake/fake_machine.h"

#define FUZZ_REQUIRE(condition)                                                             \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

namespace taviron::fuzz {

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A fake machine with one session on it whose BBS lives in C:\BBS.
struct FakeSession {
  FakeSession() { session.config.systemDir = "C:\\BBS"; }
  fake::FakeMachine machine;
  Session session{machine.platform};
};

// Runs `step` on `session`; false when it raised a failure, which must be
// one of `mode`.
template <typename Step>
bool Completes(Session& session, FailureMode mode, Step step) {
  try {
    step(session);
  } catch (const FailureRaised& failure) {
    FUZZ_REQUIRE(failure.mode == mode);
    return false;
  }
  return true;
}

}  // namespace taviron::fuzz
