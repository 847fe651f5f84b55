/*
 * Runs a list of jobs on a pool of threads and turns their results into ordered output and one
 * exit status. Workers claim indexes from a shared counter, and runOne turns each job's result or
 * exception into an Outcome, stored under the mutex that also guards the ordered printing. Once
 * the workers are done, runJobs prints what an interrupt held back, removes empty folders and
 * picks the status.
 */
#include "flictool/batch.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "flictool/interrupt.h"
#include "flictool/output_file.h"

namespace flictool {

namespace {

// finished is also set for a job that failed; while it is false, the ordered printing waits at
// this slot.
struct Outcome {
    bool finished = false;
    int status = ExitOk;
    std::string out;
    std::string err;
};

// The cores this process may run on, which a container or taskset can hold below the machine's.
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call can fail, as on a machine with more processors than cpu_set_t holds;
    // hardware_concurrency may answer 0, hence the floor of one.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The folders a run made for its outputs, each with the topmost one it made above it.
class MadeFolders {
public:
    // Workers call this concurrently; removeEmpty takes no lock and must wait until they are
    // joined.
    void add(const std::filesystem::path& folder, const std::filesystem::path& topmost)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        made_.emplace_back(folder, topmost);
    }
    // A folder that no output reached (its job failed or was interrupted) is removed again,
    // with the empty ones made above it; rmdir leaves any that holds something.
    void removeEmpty() const
    {
        // With folder a/b/c and topmost a, this removes c, b and a and stops there, so folders
        // above a stay. The first rmdir that fails ends the climb.
        for (const auto& [folder, topmost] : made_)
            for (std::filesystem::path at = folder; ::rmdir(at.c_str()) == 0 && at != topmost; at = at.parent_path()) {}
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> made_;
};

// Exit codes do not rise with gravity: a partial file's 3 weighs less than bad input's 1, so
// statuses are compared through this rank.
int gravity(int status)
{
    switch (status) {
    case ExitInterrupted: return 4;
    case ExitUsageOrIo: return 3;
    case ExitBadInput: return 2;
    case ExitPartial: return 1;
    default: return 0;
    }
}

// Failures become a status here, since an exception escaping a worker thread would terminate the
// whole process.
Outcome runOne(const LoadedModule& module, const Job& job, const std::vector<Job>& run, Progress& progress, MadeFolders& folders,
               const JobFunction& work)
{
    JobContext context{module, job, run, progress, {}, {}, false, run.size() > 1};
    Outcome outcome;
    try {
        stopIfInterrupted();
        if (!job.refusal.empty()) throw ToolError(ExitUsageOrIo, job.refusal);
        if (!job.folder.empty())
            if (const auto made = makeFolders(job.folder)) {
                // Recorded before the work starts, so a job that throws still gets its folder
                // cleaned up.
                folders.add(job.folder, *made);
                context.report("made folder " + displayName(*made));
            }
        work(context);
        outcome.status = context.partial ? ExitPartial : ExitOk;
    } catch (const ToolError& error) {
        outcome.status = error.status();
        if (error.status() != ExitInterrupted) context.warn(error.what());
    } catch (const HostError& error) {
        outcome.status = exitStatusOf(error);
        context.warn(error.what());
    } catch (const std::bad_alloc&) {
        outcome.status = ExitUsageOrIo;
        context.warn(displayName(job.input) + ": out of memory");
    } catch (const std::exception& error) {
        outcome.status = ExitUsageOrIo;
        context.warn(displayName(job.input) + ": " + error.what());
    }
    outcome.out = std::move(context.out);
    outcome.err = std::move(context.err);
    outcome.finished = true;
    return outcome;
}

}  // namespace

void JobContext::report(const std::string& line) { (job.output == "-" ? err : out) += line + "\n"; }

void JobContext::warn(const std::string& line) { err += "flictool: " + line + "\n"; }

int runJobs(const LoadedModule& module, const std::string& label, const std::vector<Job>& jobs, unsigned parallel,
            const JobFunction& work)
{
    if (parallel == 0) parallel = usableCores();
    const auto threads = static_cast<unsigned>(std::min<size_t>(parallel, jobs.size()));

    Progress progress(label, jobs.size());
    std::vector<Outcome> outcomes(jobs.size());
    std::mutex mutex;
    size_t printed = 0;
    std::atomic<size_t> next{0};
    MadeFolders folders;

    auto worker = [&] {
        // The atomic increment gives each index to one worker. An index claimed when an interrupt
        // is noticed stays unfinished.
        for (size_t index; (index = next++) < jobs.size();) {
            if (wasInterrupted()) break;
            Outcome outcome = runOne(module, jobs[index], jobs, progress, folders, work);
            progress.fileDone();
            const std::lock_guard<std::mutex> lock(mutex);
            outcomes[index] = std::move(outcome);
            // If job 2 ends first, it only fills its slot; job 0 is then printed alone, and the
            // end of job 1 releases 1 and 2.
            for (; printed < outcomes.size() && outcomes[printed].finished; ++printed) {
                progress.print(stdout, outcomes[printed].out);
                progress.print(stderr, outcomes[printed].err);
            }
        }
    };
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
        for (auto& thread : pool) thread.join();
    }

    // After an interrupt, files that finished behind one that did not are still told.
    for (size_t index = printed; index < outcomes.size(); ++index) {
        if (!outcomes[index].finished) continue;
        progress.print(stdout, outcomes[index].out);
        progress.print(stderr, outcomes[index].err);
    }

    folders.removeEmpty();

    int status = ExitOk;
    for (const auto& outcome : outcomes) {
        if (gravity(outcome.status) > gravity(status)) status = outcome.status;
    }
    if (wasInterrupted()) {
        progress.print(stderr, jobs.size() > 1 ? "flictool: interrupted; only the outputs reported above were written\n"
                                               : "flictool: interrupted; no output was written\n");
        return ExitInterrupted;
    }
    return status;
}

}  // namespace flictool
