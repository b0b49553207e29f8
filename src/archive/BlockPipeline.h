#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo {

// One archive block on its way through the pipeline: the bytes read, the
// transformed bytes, and what the transform found.
struct BlockJob {
    std::vector<std::uint8_t> in;         // bytes read (source slice, or payload from the archive)
    std::vector<std::uint8_t> out;        // room for the transformed form
    int length = 0;                       // bytes in `in`
    bool compress = false;                // writing: try to compress the block
    bool encrypted = false;               // the block is (to be) enciphered
    int limit = 0;                        // reading: the most bytes the block may inflate to
    bool compressed = false;              // writing: the payload is compressed; reading: the block says so
    std::uint32_t check = 0;              // writing: the check to store; reading: the stored check
    const std::uint8_t *result = nullptr; // the bytes to write (into in or out)
    int resultLength = 0;
    std::uint64_t file = 0; // sequence number of the file the block belongs to
    bool first = false;     // first and last block of its file
    bool last = false;
    int fault = 0;            // what the transform found wrong (the owner's codes), 0 when sound
    std::exception_ptr error; // the transform raised
};

// Blocks transformed on a pool of worker threads and handed back in the order
// they were submitted. The blocks of an archive are independent (each is
// compressed, checksummed and enciphered alone), so they can be worked on in
// parallel; reading the sources and writing the results stays with the caller,
// in order. With one thread the work runs at Submit, on the caller's thread.
class BlockPipeline {
public:
    using Work = std::function<void(BlockJob &)>;

    BlockPipeline(int threads, std::size_t bufferSize, Work work);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline &) = delete;
    BlockPipeline &operator=(const BlockPipeline &) = delete;

    int Threads() const { return m_threads; }
    bool Empty() const { return m_count == 0; }
    bool Full() const { return m_count == m_jobs.size(); }

    // The free job to fill next (only when not Full).
    BlockJob &Next();
    // Hands the job returned by Next to the workers.
    void Submit();
    // The oldest submitted job, once its work is done (only when not Empty).
    BlockJob &Front();
    // Frees the oldest job.
    void Pop();
    // Waits for the jobs being worked on and drops every submitted job.
    void Clear();

private:
    void Run();

    enum class State { Free, Queued, Running, Done };
    const int m_threads;
    Work m_work;
    std::vector<BlockJob> m_jobs;
    std::vector<State> m_states;
    std::size_t m_head = 0;    // oldest submitted
    std::size_t m_count = 0;   // submitted, not popped
    std::size_t m_queued = 0;  // next job for a worker to take
    std::size_t m_waiting = 0; // queued, not taken
    bool m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::condition_variable m_job_done;
    std::vector<std::thread> m_workers;
};

} // namespace orvo
