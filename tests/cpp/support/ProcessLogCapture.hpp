#pragma once
// Captures what reaches the process logger while it lives, for tests that check an error is logged
// rather than thrown. The logger is asynchronous: its sinks are changed and read only while the
// logging pool's worker is held inside a message of another logger, when every message queued
// before has been handled.
#include "kez/core/Logger.hpp"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kez {
namespace testsupport {

// Holds the logging thread pool's one worker inside a message of another logger on that pool. While
// it waits there, every message queued before has been handled and none is being handled, so the
// process logger's sinks may be changed, and what the sinks recorded read, from the test's thread.
class LoggingWorkerHold {
public:
    LoggingWorkerHold() : m_gate(std::make_shared<Gate>()) {
        auto logger = std::make_shared<spdlog::async_logger>("kez_test_log_capture_gate", m_gate,
                                                             spdlog::thread_pool(),
                                                             spdlog::async_overflow_policy::block);
        logger->info("hold");
        std::unique_lock<std::mutex> lock(m_gate->mutex);
        m_gate->cv.wait(lock, [this] { return m_gate->entered; });
    }
    ~LoggingWorkerHold() {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->released = true;
        m_gate->cv.notify_all();
    }
    LoggingWorkerHold(const LoggingWorkerHold&) = delete;
    LoggingWorkerHold& operator=(const LoggingWorkerHold&) = delete;

private:
    struct Gate : spdlog::sinks::base_sink<spdlog::details::null_mutex> {
        std::mutex mutex;
        std::condition_variable cv;
        bool entered = false;
        bool released = false;
        void sink_it_(const spdlog::details::log_msg&) override {
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            cv.notify_all();
            cv.wait(lock, [this] { return released; });
        }
        void flush_() override {}
    };
    std::shared_ptr<Gate> m_gate;
};

class ProcessLogCapture {
public:
    ProcessLogCapture() : m_logger(kez::getLogger()), m_sink(std::make_shared<Sink>()), m_level(m_logger->level()) {
        LoggingWorkerHold hold;
        m_logger->sinks().push_back(m_sink);
        m_logger->set_level(spdlog::level::trace);
    }
    ~ProcessLogCapture() { detach(); }
    ProcessLogCapture(const ProcessLogCapture&) = delete;
    ProcessLogCapture& operator=(const ProcessLogCapture&) = delete;

    // Stops capturing (once) and returns every text logged since construction.
    std::vector<std::string> texts() {
        detach();
        return m_texts;
    }

private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        std::vector<std::string> texts;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            texts.emplace_back(msg.payload.data(), msg.payload.size());
        }
        void flush_() override {}
    };

    void detach() {
        if (!m_attached) return;
        LoggingWorkerHold hold;
        auto& sinks = m_logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
        m_logger->set_level(m_level);
        m_texts = m_sink->texts;
        m_attached = false;
    }

    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<Sink> m_sink;
    spdlog::level::level_enum m_level;
    std::vector<std::string> m_texts;
    bool m_attached = true;
};

} // namespace testsupport
} // namespace kez
