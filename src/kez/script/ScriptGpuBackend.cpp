/*
 * Selects the backend for GPU pricing and supplies one that does the device's work in host memory.
 * The emulated backend keeps the two constant blocks as raw bytes, which copyToSymbol must fill
 * before launch reads them. Its launch runs the shared path body for one thread index after
 * another and has finished when it returns. An installed test backend takes precedence over the
 * CUDA runtime.
 */
#include "kez/cuda/ScriptGpuBackend.hpp"

#include "kez/cuda/ScriptPathBody.hpp"
#include "kez/script/BasicRanGenCUDA.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace kez {

namespace {

std::atomic<ScriptGpuBackend*>& selectedScriptBackend() {
    static std::atomic<ScriptGpuBackend*> selected{nullptr};
    return selected;
}

// The host generator of the device's numbers: path i reads subsequence i, one normal at a time.
// Threads run in order, so each positioning is one skip step from the last.
class EmulatedRandomGen {
public:
    explicit EmulatedRandomGen(std::uint32_t seed) : m_generator(static_cast<std::int32_t>(seed)) {}
    // The unnamed first argument is ignored, since the constructor has already fixed the seed.
    void init(std::uint32_t, std::uint64_t i) { m_generator.initPath(1, i); }
    double normal() {
        m_generator.generate();
        return m_generator.numbers()[0];
    }

private:
    BasicRanGenCUDA m_generator;
};

template <class Simulator>
void emulateScriptKernel(const ScriptDeviceConstants& c, const ReportData& report, unsigned blocks, unsigned threads,
                         const ScriptKernelArgs& a) {
    EmulatedRandomGen generator(a.seed);
    // Widened before multiplying: 2^31 - 1 paths round up to 8388608 blocks of 256, which is 2^31
    // indices, one more than an int32 can hold.
    const std::int64_t total = static_cast<std::int64_t>(blocks) * threads;
    for (std::int64_t i = 0; i < total; ++i) {
        // Just the paths for which runScriptPath returns true enter the sums, which are added in
        // index order.
        if (!runScriptPath<Simulator>(c, report, a, i, generator) || !a.sums)
            continue;
        const double* row = a.pathValues + i * a.variableCount;
        for (std::int32_t j = 0; j < a.variableCount; ++j)
            a.sums[j] += row[j];
    }
}

constexpr int kEmulatedInvalidValue = 1;

} // namespace

ScriptGpuBackend* ScriptGpuBackend::active() {
    if (ScriptGpuBackend* selected = selectedScriptBackend().load())
        return selected;
#if defined(KEZ_HAVE_CUDA)
    return &scriptCudaRuntimeBackend();
#else
    return nullptr;
#endif
}

// Returns the previous selection so that the caller can put it back; null restores the default
// choice. The backend is not owned here and must outlive its selection.
ScriptGpuBackend* ScriptGpuBackend::setForTesting(ScriptGpuBackend* backend) {
    return selectedScriptBackend().exchange(backend);
}

ScriptGpuBackend& ScriptGpuBackend::emulated() {
    static EmulatedScriptGpuBackend backend;
    return backend;
}

// A copy shorter than the block leaves the remaining bytes as they were; a longer one is refused
// before anything is written.
int EmulatedScriptGpuBackend::copyToSymbol(Symbol symbol, const void* source, std::size_t bytes) {
    unsigned char* target = symbol == DeviceConstants ? m_deviceConstants : m_reportConstants;
    const std::size_t size = symbol == DeviceConstants ? sizeof m_deviceConstants : sizeof m_reportConstants;
    if (bytes > size || !source)
        return kEmulatedInvalidValue;
    std::memcpy(target, source, bytes);
    return 0;
}

// A request for 0 bytes still takes one byte, so that a null result can only mean that memory ran
// out.
int EmulatedScriptGpuBackend::allocate(void** pointer, std::size_t bytes) {
    if (!pointer)
        return kEmulatedInvalidValue;
    *pointer = std::malloc(bytes == 0 ? 1 : bytes);
    return *pointer ? 0 : 2;
}

// The direction is ignored because both sides are host memory. A copy of 0 bytes succeeds even
// with null pointers.
int EmulatedScriptGpuBackend::copy(void* target, const void* source, std::size_t bytes, CopyKind) {
    if (bytes > 0 && (!target || !source))
        return kEmulatedInvalidValue;
    if (bytes > 0)
        std::memmove(target, source, bytes);
    return 0;
}

int EmulatedScriptGpuBackend::fill(void* pointer, int value, std::size_t bytes) {
    if (bytes > 0 && !pointer)
        return kEmulatedInvalidValue;
    if (bytes > 0)
        std::memset(pointer, value, bytes);
    return 0;
}

int EmulatedScriptGpuBackend::launch(std::int32_t modelType, unsigned blocks, unsigned threads,
                                     const ScriptKernelArgs& args) {
    ScriptDeviceConstants c;
    ReportData report;
    // Copied into typed objects because the blocks are stored as plain bytes.
    std::memcpy(&c, m_deviceConstants, sizeof c);
    std::memcpy(&report, m_reportConstants, sizeof report);
    m_lastBlocks = blocks;
    m_lastThreads = threads;
    switch (modelType) {
    case 1: emulateScriptKernel<CudaSimpleBlackScholesSimulator>(c, report, blocks, threads, args); break;
    case 2: emulateScriptKernel<CudaSimpleBachelierSimulator>(c, report, blocks, threads, args); break;
    case 3: emulateScriptKernel<CudaSimpleHestonSimulator>(c, report, blocks, threads, args); break;
    case 4: emulateScriptKernel<CudaSimpleDupireSimulator>(c, report, blocks, threads, args); break;
    // The failure is both returned and kept pending, so a later lastError() reports it as well.
    default: m_pending = kEmulatedInvalidValue; return kEmulatedInvalidValue;
    }
    return 0;
}

// Reading the pending error clears it, so each failure is reported once.
int EmulatedScriptGpuBackend::lastError() {
    const int pending = m_pending;
    m_pending = 0;
    return pending;
}

int EmulatedScriptGpuBackend::release(void* pointer) {
    std::free(pointer);
    return 0;
}

std::string EmulatedScriptGpuBackend::errorText(int status) const {
    switch (status) {
    case 0: return "no error";
    case kEmulatedInvalidValue: return "invalid argument";
    case 2: return "out of memory";
    default: return "unknown error";
    }
}

} // namespace kez
