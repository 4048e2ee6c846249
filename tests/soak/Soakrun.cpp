/*
 * Carries out one soak run inside this process. Run owns the seeded random stream, the case, up to
 * two simulated devices and the ChannelHost. Go calls Perform, which builds the case and its fault
 * plan, starts the first device, loads the file and starts the run. If that device disconnects,
 * Perform starts a second one holding the same flash, waits for the channel to be rebuilt and runs
 * again before verifying. Go then adds up the fault counts, checks for wrong writes, logs a
 * failure and hands the result to verdict. Only after that does it shut the host down and stop the
 * devices.
 */
#include "tests/soak/Soakrun.h"

#include <chrono>
#include <algorithm>
#include <memory>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "tests/support/Channelhost.h"
#include "tests/soak/Soakcase.h"
#include "tests/soak/Soakfaults.h"

// Seconds before scaling; any kind not listed gets 90.
int SoakRunDeadline(SimKind kind) {
  switch (kind) {
    case SimKind::K7310: return 300;
    case SimKind::Trx5170l: return 150;
    default: return 90;
  }
}

namespace {

// The same seed gives the same run; the kinds draw from unrelated streams.
uint64_t MixSeed(SimKind kind, uint64_t seed) {
  // Multiply and xor-shift mixing gives each (kind, seed) pair its own fixed stream. Adding 1 to
  // the kind keeps a kind of value 0 in the mix.
  uint64_t x = seed * 0x9E3779B97F4A7C15ULL + (static_cast<uint64_t>(kind) + 1) * 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 29);
}

class Run {
 public:
  // A K7310 run with no deadline given and scale 2 gets 300 s, stretched to 600000 ms.
  Run(SimKind kind, uint64_t seed, double scale, int deadlineSeconds, std::ostream& log)
      : Kind(kind), Random(MixSeed(kind, seed)), Scale(scale),
        DeadlineMs(Ms(deadlineSeconds > 0 ? deadlineSeconds : SoakRunDeadline(kind))), Log(log) {
    Result.Kind = kind;
    Result.Seed = seed;
  }

  SoakResult Go(const std::function<void(const SoakResult&)>& verdict) {
    // The clock restarts here, so the whole-run deadline is counted from Go and not from
    // construction.
    Started = std::chrono::steady_clock::now();
    Result.Failure = Perform();
    // Faults from both devices are summed, so a run with a rebuild reports what each one injected.
    for (const auto& device : {First.get(), Second.get()}) {
      if (!device) continue;
      for (int i = 0; i < kSimFaultKinds; ++i) Result.Faults[i] += device->FaultCount(static_cast<SimFault>(i));
    }
    // A write where none belongs is wrong however the run ended, a hang
    // included.
    for (const auto& device : {First.get(), Second.get()}) {
      // Only the first device with a wrong write is named; any earlier failure text is kept after
      // "; ".
      const std::string wrong = device && Case ? Case->WrongWrites(*device) : std::string();
      if (wrong.empty()) continue;
      Result.Wrong = true;
      Result.Failure = "WRONG RESULT: " + wrong + (Result.Failure.empty() ? "" : "; " + Result.Failure);
      break;
    }
    if (!Result.Failure.empty()) Report();
    Result.Verified = Result.Failure.empty();
    // The time is set before verdict so the early result carries one, then set again below to
    // include the shutdown.
    Result.Seconds = static_cast<double>(ElapsedMs()) / 1000.0;
    if (verdict) verdict(Result);
    Host.Shutdown();
    if (First) First->Stop();
    if (Second) Second->Stop();
    Result.Seconds = static_cast<double>(ElapsedMs()) / 1000.0;
    return Result;
  }

 private:
  // Truncates; for example, 10 s at scale 1.5 gives 15000 ms.
  int Ms(int seconds) const { return static_cast<int>(seconds * 1000 * Scale); }

  std::string Where() const {
    return "state " + std::to_string(Host.State()) + " \"" + Host.StateText() + "\"";
  }

  std::unique_ptr<SimDevice> StartDevice(const SimOptions& options, std::string& failure) {
    std::unique_ptr<SimDevice> device = MakeSimulator(Kind, options);
    std::string error;
    if (!device || !device->Start(error)) {
      failure = "the simulator did not start: " + error;
      return nullptr;
    }
    return device;
  }

  // Starts the loaded run; empty when the channel took the start.
  std::string StartRun() {
    Host.PressStart();
    // A channel still Ready right after the press did not begin a run.
    if (Host.State() == CmState::Ready) return "the channel did not take the start (" + Where() + ")";
    return {};
  }

  // Until the run's end, or its deadline.
  std::string WaitForRunEnd(const SimDevice* goneWatch) {
    // Both waits share the budget left of the whole-run deadline, clamped at 0, so the second run
    // gets only what the first left over.
    const int left = static_cast<int>(std::max<int64_t>(DeadlineMs - ElapsedMs(), 0));
    const bool ended = RunUntil(
        [&] { return (goneWatch && goneWatch->Disconnected()) || Case->RunOver(Host); }, left);
    if (ended) return {};
    Result.Hung = true;
    return "hang: the run did not end within " + std::to_string(DeadlineMs / 1000) + " s (" + Where() + ")";
  }

  std::string Perform() {
    // The case, the fault plan, the device seed and the second device's seed are drawn in this
    // order. Reordering the draws changes the run every seed gives.
    Case = MakeSoakCase(Kind, Random);
    if (!Case) return "no soak case for this kind";
    const SoakFaultPlan plan = ChooseSoakFaults(Kind, *Case, Random);
    Log << "run " << SoakRunName(Kind, Result.Seed) << ": faults " << DescribeSoakFaults(plan) << "\n";

    SimOptions options;
    options.Seed = Random();
    options.Faults = plan.Faults;
    options.DisconnectAfterBytes = plan.DisconnectAfterBytes;
    Case->PrepareDevice(options, Host.Folder(), nullptr);
    std::string failure;
    First = StartDevice(options, failure);
    if (!First) return failure;

    Host.StartOn(Case->Operation(), First->SlavePath(), Case->BaudRate(), Case->Parity());
    Host.LoadFile(Case->WriteHostFile(Host.Folder()));
    if (!RunUntil([&] { return Host.State() == CmState::Ready; }, Ms(10)))
      return "the channel is not ready after loading the file (" + Where() + ")";
    // Any error shown before the start fails the run.
    if (!Host.Errors().empty()) return "error before the run: " + Host.Errors().front();

    if (std::string e = StartRun(); !e.empty()) return e;
    if (std::string e = WaitForRunEnd(First.get()); !e.empty()) return e;
    const SimDevice* device = First.get();

    if (First->Disconnected()) {
      Result.Disconnected = true;
      // The device comes back on another line holding what it held; the
      // port is pointed at it before the channel is rebuilt (100 ms after
      // the error), as a technician plugs the cable in again.
      SimOptions again = options;
      // The second device keeps the other faults but gets a fresh seed and no disconnect, so the
      // second run cannot be cut off again.
      again.Seed = Random();
      again.DisconnectAfterBytes = -1;
      again.Fault(SimFault::Disconnect) = {};
      // Passing the first device lets the case preload the flash it was left with.
      Case->PrepareDevice(again, Host.Folder(), First.get());
      Second = StartDevice(again, failure);
      if (!Second) return failure;
      Host.MapPort(ChannelHost::ComNumber, Second->SlavePath());
      Log << "  the device went away after " << First->Sent().size() + First->Received().size()
          << " bytes; a new one is on the line\n";

      bool ended = false;
      const bool rebuilt = RunUntil(
          [&] {
            // ended latches once the old channel has ended. The rebuild counts only when CommEnded
            // is clear again with the thread running and the channel Ready.
            ended = ended || Host.CommEnded;
            return ended && !Host.CommEnded && Host.ModelPtr->ThreadRunning() && Host.State() == CmState::Ready;
          },
          Ms(30));
      const std::vector<std::string> errors = Host.Errors();
      if (!errors.empty()) Result.PortError = errors.front();
      if (!rebuilt)
        return std::string(ended ? "the channel was not rebuilt" : "the worker thread did not end") +
               " after the device went away (" + Where() + ", " + std::to_string(errors.size()) + " errors shown)";
      Result.Rebuilt = true;
      // The disconnect must show exactly one error, neither none nor repeats.
      if (errors.size() != 1) return std::to_string(errors.size()) + " errors shown for one disconnect";

      if (std::string e = StartRun(); !e.empty()) return "after the rebuild: " + e;
      if (std::string e = WaitForRunEnd(nullptr); !e.empty()) return "after the rebuild: " + e;
      device = Second.get();
    }

    // A failed check is a wrong result only if the host showed Done. The wait of up to 2 s
    // (scaled) lets the status leave its run phases first.
    if (std::string e = Case->Verify(*device, Host); !e.empty()) {
      // Whether the host told the technician the run was done, once the
      // status has caught up with the channel's end.
      RunUntil([&] { return !IsRunPhase(Host.ModelPtr->SwDl.RunStatus().Phase); }, Ms(2));
      if (Host.ModelPtr->SwDl.RunStatus().Phase != CmPhase::Done) return e;
      Result.Wrong = true;
      return "WRONG RESULT: the run reported done for a device that differs: " + e;
    }
    // After a disconnect, the one port error checked above is allowed.
    const size_t allowed = Result.Disconnected ? 1 : 0;
    const std::vector<std::string> errors = Host.Errors();
    if (errors.size() > allowed) return "error shown: " + errors.back();
    return {};
  }

  // What a failed run leaves for whoever reproduces it.
  void Report() {
    // Logs the failure, every error shown, the host log and each started device's summary and
    // trace.
    Log << "FAILED " << SoakRunName(Kind, Result.Seed) << ": " << Result.Failure << "\n";
    for (const std::string& e : Host.Errors()) Log << "  error shown: " << e << "\n";
    const std::string hostLog = Host.Log();
    if (!hostLog.empty()) Log << "  host log:\n" << hostLog << "\n";
    if (First) Log << "  first device: " << First->SummaryJson() << "\n  first device's trace:\n" << First->TraceText();
    if (Second) Log << "  second device: " << Second->SummaryJson() << "\n  second device's trace:\n" << Second->TraceText();
  }

  SimKind Kind;
  std::mt19937_64 Random;
  double Scale;
  int DeadlineMs;  // for the whole run
  int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Started).count();
  }
  // Reset in Go; this value only matters if the clock is read before then.
  std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
  std::ostream& Log;
  SoakResult Result;
  std::unique_ptr<SoakCase> Case;
  // Devices outlive the host's channel: the host shuts down first.
  std::unique_ptr<SimDevice> First;
  std::unique_ptr<SimDevice> Second;
  // Declared after the devices, so its destructor runs before theirs.
  ChannelHost Host;
};

}  // namespace

SoakResult RunSoak(SimKind kind, uint64_t seed, double scale, int deadlineSeconds, std::ostream& log,
                   const std::function<void(const SoakResult&)>& verdict) {
  Run run(kind, seed, scale, deadlineSeconds, log);
  return run.Go(verdict);
}
