#pragma once
// `quorvana bot`: the headless client that plays as a human would (docs/bot.md). It has a
// parser of its own, so that every bad argument ends with a clear message and exit code 2.
namespace quorvana {

// `argv[0]` is "bot". Returns the process's exit code.
int runBotCommand(int argc, char** argv);

}  // namespace quorvana
