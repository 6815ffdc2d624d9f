#pragma once
// Starting an external program and waiting for it, bounded.
#include <functional>
#include <string>

// How long a started update program is waited for.
inline constexpr unsigned Program_Wait_Ms = 150000;

// Starts `program` with the command-line text `parameters` (hidden when
// `hidden`) and returns when it has ended or `timeout_ms` have passed; a
// program still running then goes on by itself. A program that cannot be
// started returns at once. Nothing is reported. `idle` runs between the 10 ms
// polls so the caller's windows can repaint.
void Run_And_Wait(const std::string& program, const std::string& parameters, bool hidden,
                  unsigned timeout_ms, const std::function<void()>& idle);
