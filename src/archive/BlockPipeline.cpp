/*
 * Runs a work function over a ring of preallocated jobs, inline when one thread is asked for and
 * on worker threads otherwise. The caller fills a job from Next, hands it over with Submit, and
 * takes results in submission order with Front and Pop. m_head and m_count bound the submitted
 * jobs, m_queued marks the next one a worker takes, and m_mutex guards the slot states and
 * counters.
 */
#include "archive/BlockPipeline.h"

#include <utility>

namespace orvo {

BlockPipeline::BlockPipeline(int threads, std::size_t bufferSize, Work work)
    : m_threads(threads < 1 ? 1 : threads), m_work(std::move(work))
{
    // Enough jobs in flight to keep every worker busy while the caller reads
    // and writes; a handful of 64 KiB buffers each.
    const std::size_t jobs = m_threads == 1 ? 1 : std::size_t(m_threads) * 4;
    m_jobs.resize(jobs);
    m_states.assign(jobs, State::Free);
    for (BlockJob &job : m_jobs) {
        job.in.assign(bufferSize, 0);
        job.out.assign(bufferSize, 0);
    }
    if (m_threads > 1)
        for (int i = 0; i < m_threads; ++i)
            m_workers.emplace_back([this] { Run(); });
}

BlockPipeline::~BlockPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work_ready.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

BlockJob &BlockPipeline::Next()
{
    // The slot after the last submitted one is returned without advancing, and Submit uses the
    // same index, so Next must come before each Submit.
    BlockJob &job = m_jobs[(m_head + m_count) % m_jobs.size()];
    job.error = nullptr;
    job.fault = 0;
    job.result = nullptr;
    job.resultLength = 0;
    job.first = job.last = false;
    return job;
}

void BlockPipeline::Submit()
{
    const std::size_t index = (m_head + m_count) % m_jobs.size();
    // With one thread the work runs inside Submit, so the job is Done on return and Front never
    // waits.
    if (m_threads == 1) {
        BlockJob &job = m_jobs[index];
        try {
            m_work(job);
        } catch (...) {
            // Exceptions are kept in the job for whoever pops it, never thrown from Submit.
            job.error = std::current_exception();
        }
        m_states[index] = State::Done;
        ++m_count;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_states[index] = State::Queued;
        ++m_count;
        ++m_waiting;
    }
    m_work_ready.notify_one();
}

BlockJob &BlockPipeline::Front()
{
    if (m_threads > 1) {
        std::unique_lock lock(m_mutex);
        // Waits for the oldest job only, so results come out in order even when later jobs finish
        // first.
        m_job_done.wait(lock, [this] { return m_states[m_head] == State::Done; });
    }
    return m_jobs[m_head];
}

void BlockPipeline::Pop()
{
    // Waiting first keeps a buffer that a worker still uses from being freed.
    Front();
    std::lock_guard lock(m_mutex);
    m_states[m_head] = State::Free;
    m_head = (m_head + 1) % m_jobs.size();
    --m_count;
}

void BlockPipeline::Clear()
{
    while (!Empty())
        Pop();
}

void BlockPipeline::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work_ready.wait(lock, [this] { return m_stopping || m_waiting > 0; });
        // Workers exit only once nothing is waiting, so jobs queued before stopping still run.
        if (m_waiting == 0)
            return; // stopping, nothing left
        // Jobs are taken in the order they were submitted.
        const std::size_t index = m_queued;
        m_queued = (m_queued + 1) % m_jobs.size();
        --m_waiting;
        m_states[index] = State::Running;
        lock.unlock();
        BlockJob &job = m_jobs[index];
        try {
            m_work(job);
        } catch (...) {
            job.error = std::current_exception();
        }
        lock.lock();
        m_states[index] = State::Done;
        // notify_all is needed because Front waits for one particular slot, not for any job.
        m_job_done.notify_all();
    }
}

} // namespace orvo
