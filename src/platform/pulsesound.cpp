// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulsesound.h"

#include "core/tone.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane {

using namespace std::chrono_literals;

namespace {

// A server that went away is looked for again this often while a sound waits for it.
constexpr pa_usec_t kRetryUsec = 1'000'000;
// A looping sound keeps this much queued and is topped up in steps of half of it: a few
// wake-ups a second. Stop drops the queue, so its length never delays the silence.
constexpr pa_usec_t kQueueUsec = 500'000;
constexpr pa_usec_t kRefillUsec = 250'000;
// Playing starts once this much is queued; the first fill queues far more at once.
constexpr pa_usec_t kStartUsec = 20'000;
constexpr auto kCountWait = 2s;

// A soft A5 with a touch of its octave; the trailing silence lets the fade play out before the
// stream is drained and closed.
constexpr ToneShape kBeep{
    .frequencyHz = 880.0,
    .length = 150ms,
    .amplitude = 0.4,
    .overtone = 0.25,
    .attack = 8ms,
    .release = 60ms,
    .silenceAfter = 60ms,
};
constexpr int kBeepRate = 44100;

void release(pa_operation* operation) {
    if (operation)
        pa_operation_unref(operation);
}

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(loop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

} // namespace

// Everything below the public calls runs with the main loop's lock held: libpulse calls back on
// its own thread with the lock taken, and the public calls take it for the few calls they make.
class PulseEngine {
public:
    PulseEngine();
    ~PulseEngine();
    PulseEngine(const PulseEngine&) = delete;
    PulseEngine& operator=(const PulseEngine&) = delete;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* readyContext() const { return ready_ ? context_ : nullptr; }
    int sinkCount(std::chrono::milliseconds wait);

    void attach(PulseVoice* voice) { voices_.push_back(voice); }
    void detach(PulseVoice* voice) { std::erase(voices_, voice); }
    // A voice wants to sound: connect now unless a connection or a retry is already under way.
    void needConnection();
    // A voice that should sound has no stream: try again in a moment.
    void scheduleRetry();

private:
    void connect();
    void dropContext();
    bool anyoneWaiting() const;
    void wakeWaiters();

    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* context, const pa_sink_info* info, int last, void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);

    pa_threaded_mainloop* loop_;
    pa_mainloop_api* api_;
    pa_context* context_ = nullptr;
    bool ready_ = false;
    pa_time_event* retry_ = nullptr;
    std::string defaultSink_;
    std::vector<PulseVoice*> voices_;

    // The start-up count: asked from the user interface thread, answered on the loop's.
    bool sinksAsked_ = false;
    bool sinksKnown_ = false;
    int sinks_ = 0;
    std::mutex waitMutex_;
    std::condition_variable waitChanged_;
    unsigned events_ = 0;
};

class PulseVoice final : public AlarmSound {
public:
    PulseVoice(std::shared_ptr<PulseEngine> engine, bool loops);
    ~PulseVoice() override;
    PulseVoice(const PulseVoice&) = delete;
    PulseVoice& operator=(const PulseVoice&) = delete;

    void play(std::shared_ptr<const PcmSound> sound) override;
    void stop() override;
    void setVolume(double decibels) override;

    // With the lock held, from the engine.
    bool loops() const { return loops_; }
    bool missingStream() const { return wanted_ && !stream_; }
    void open(pa_context* context);
    void forget();
    void moveTo(pa_context* context, const std::string& sink);

private:
    void close();
    void applyVolume();
    void fill(std::size_t bytes);
    pa_cvolume volume() const;

    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    std::shared_ptr<PulseEngine> engine_;
    const bool loops_;
    std::shared_ptr<const PcmSound> sound_;
    bool wanted_ = false;   // should be sounding
    bool finished_ = false; // a sound played once has been queued to its end
    std::size_t frame_ = 0; // the next frame to queue
    double decibels_ = 0.0;
    double streamDecibels_ = 0.0;
    pa_stream* stream_ = nullptr;
};

// ---- engine -------------------------------------------------------------------------------------

PulseEngine::PulseEngine() : loop_(pa_threaded_mainloop_new()), api_(pa_threaded_mainloop_get_api(loop_)) {
    pa_threaded_mainloop_set_name(loop_, "quorvane-sound");
    pa_threaded_mainloop_start(loop_);
    // Connected from the start, so the first alarm need not wait for it.
    MainloopLock lock(loop_);
    connect();
}

PulseEngine::~PulseEngine() {
    {
        MainloopLock lock(loop_);
        if (retry_)
            api_->time_free(retry_);
        retry_ = nullptr;
        dropContext();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseEngine::connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "quorvane");
    context_ = pa_context_new_with_proplist(api_, "Quorvane", properties);
    pa_proplist_free(properties);
    if (!context_) {
        scheduleRetry();
        return;
    }
    pa_context_set_state_callback(context_, &PulseEngine::onContextState, this);
    pa_context* context = context_;
    // A failure may be reported from inside the call, which then has dropped the context already.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && context_ == context) {
        dropContext();
        scheduleRetry();
    }
}

void PulseEngine::dropContext() {
    ready_ = false;
    for (PulseVoice* voice : voices_)
        voice->forget();
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

bool PulseEngine::anyoneWaiting() const {
    return std::ranges::any_of(voices_, [](const PulseVoice* v) { return v->loops() && v->missingStream(); });
}

void PulseEngine::needConnection() {
    if (!context_ && !retry_)
        connect();
}

void PulseEngine::scheduleRetry() {
    if (retry_ || !anyoneWaiting())
        return;
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kRetryUsec);
    retry_ = api_->time_new(api_, &when, &PulseEngine::onRetry, this);
}

void PulseEngine::onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    api->time_free(event);
    engine->retry_ = nullptr;
    if (!engine->anyoneWaiting())
        return;
    if (!engine->context_) {
        engine->connect();
        return;
    }
    if (pa_context* context = engine->readyContext()) {
        for (PulseVoice* voice : engine->voices_)
            if (voice->missingStream())
                voice->open(context);
        engine->scheduleRetry();
    }
}

void PulseEngine::onContextState(pa_context* context, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        engine->ready_ = true;
        pa_context_set_subscribe_callback(context, &PulseEngine::onSubscription, engine);
        release(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        release(pa_context_get_server_info(context, &PulseEngine::onServerInfo, engine));
        for (PulseVoice* voice : engine->voices_)
            if (voice->missingStream())
                voice->open(context);
        engine->wakeWaiters();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // libpulse holds the context through this call, so it may be let go here.
        engine->dropContext();
        engine->sinksAsked_ = false;
        engine->scheduleRetry();
        engine->wakeWaiters();
        break;
    default:
        break;
    }
}

void PulseEngine::onSubscription(pa_context* context, pa_subscription_event_type_t type, uint32_t,
                                 void* self) {
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
        release(pa_context_get_server_info(context, &PulseEngine::onServerInfo, self));
}

// The user chose another output (or the one in use went away): a sounding alarm follows it.
void PulseEngine::onServerInfo(pa_context* context, const pa_server_info* info, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    if (!info || !info->default_sink_name || engine->defaultSink_ == info->default_sink_name)
        return;
    const bool first = engine->defaultSink_.empty();
    engine->defaultSink_ = info->default_sink_name;
    if (first)
        return;
    for (PulseVoice* voice : engine->voices_)
        voice->moveTo(context, engine->defaultSink_);
}

void PulseEngine::onSinkInfo(pa_context*, const pa_sink_info* info, int last, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    if (last != 0) {
        engine->sinksKnown_ = true;
        engine->wakeWaiters();
    } else if (info) {
        ++engine->sinks_;
    }
}

void PulseEngine::wakeWaiters() {
    {
        const std::lock_guard guard(waitMutex_);
        ++events_;
    }
    waitChanged_.notify_all();
}

int PulseEngine::sinkCount(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool connectTried = false;
    for (;;) {
        unsigned seen = 0;
        {
            MainloopLock lock(loop_);
            if (!context_ && !connectTried) {
                connectTried = true;
                connect();
            }
            if (!context_)
                return 0;
            if (ready_ && !sinksAsked_) {
                sinksAsked_ = true;
                sinksKnown_ = false;
                sinks_ = 0;
                release(pa_context_get_sink_info_list(context_, &PulseEngine::onSinkInfo, this));
            } else if (ready_ && sinksKnown_) {
                sinksAsked_ = false;
                return sinks_;
            }
            const std::lock_guard guard(waitMutex_);
            seen = events_;
        }
        std::unique_lock guard(waitMutex_);
        if (!waitChanged_.wait_until(guard, deadline, [&] { return events_ != seen; }))
            return 0;
    }
}

// ---- voice --------------------------------------------------------------------------------------

PulseVoice::PulseVoice(std::shared_ptr<PulseEngine> engine, bool loops)
    : engine_(std::move(engine)), loops_(loops) {
    MainloopLock lock(engine_->loop());
    engine_->attach(this);
}

PulseVoice::~PulseVoice() {
    MainloopLock lock(engine_->loop());
    close();
    engine_->detach(this);
}

void PulseVoice::play(std::shared_ptr<const PcmSound> sound) {
    MainloopLock lock(engine_->loop());
    close();
    sound_ = std::move(sound);
    wanted_ = sound_ && sound_->frames() > 0;
    if (!wanted_)
        return;
    if (pa_context* context = engine_->readyContext())
        open(context);
    else
        engine_->needConnection();
}

void PulseVoice::stop() {
    MainloopLock lock(engine_->loop());
    wanted_ = false;
    close();
}

void PulseVoice::setVolume(double decibels) {
    MainloopLock lock(engine_->loop());
    decibels_ = decibels;
    applyVolume();
}

void PulseVoice::applyVolume() {
    pa_context* context = engine_->readyContext();
    if (!context || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return; // a stream still being set up takes it when it is ready
    const pa_cvolume v = volume();
    release(pa_context_set_sink_input_volume(context, pa_stream_get_index(stream_), &v, nullptr, nullptr));
    streamDecibels_ = decibels_;
}

pa_cvolume PulseVoice::volume() const {
    pa_cvolume v;
    pa_cvolume_set(&v, static_cast<unsigned>(sound_->channels), pa_sw_volume_from_dB(decibels_));
    return v;
}

void PulseVoice::open(pa_context* context) {
    if (!sound_ || stream_)
        return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sound_->rate),
                              static_cast<uint8_t>(sound_->channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    stream_ = pa_stream_new_with_proplist(context, loops_ ? "Alarm" : "Beep", &spec, &map, properties);
    pa_proplist_free(properties);
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, &PulseVoice::onStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseVoice::onWrite, this);
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kQueueUsec, &spec));
    buffer.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kStartUsec, &spec));
    buffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRefillUsec, &spec));
    buffer.fragsize = static_cast<uint32_t>(-1);
    frame_ = 0;
    finished_ = false;
    const pa_cvolume v = volume();
    streamDecibels_ = decibels_;
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, &v, nullptr) < 0)
        forget();
}

// The stream was lost with its connection: let it go without a word to the server.
void PulseVoice::forget() {
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    if (!loops_)
        wanted_ = false; // a late beep is no beep
}

// Cork and flush before the stream goes, so nothing queued reaches the speaker.
void PulseVoice::close() {
    if (!stream_)
        return;
    pa_stream* stream = stream_;
    stream_ = nullptr;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_READY) {
        release(pa_stream_cork(stream, 1, nullptr, nullptr));
        release(pa_stream_flush(stream, nullptr, nullptr));
    }
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulseVoice::moveTo(pa_context* context, const std::string& sink) {
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        release(pa_context_move_sink_input_by_name(context, pa_stream_get_index(stream_), sink.c_str(),
                                                   nullptr, nullptr));
}

void PulseVoice::fill(std::size_t bytes) {
    if (!sound_ || finished_ || !stream_)
        return;
    const auto channels = static_cast<std::size_t>(sound_->channels);
    const std::size_t frameBytes = sizeof(float) * channels;
    const std::size_t total = sound_->frames();
    void* data = nullptr;
    std::size_t room = bytes / frameBytes * frameBytes;
    if (room == 0 || pa_stream_begin_write(stream_, &data, &room) < 0 || !data)
        return;
    const std::size_t want = room / frameBytes;
    auto* out = static_cast<float*>(data);
    std::size_t written = 0;
    while (written < want && frame_ < total) {
        const std::size_t run = std::min(want - written, total - frame_);
        std::memcpy(out + written * channels, sound_->samples.data() + frame_ * channels, run * frameBytes);
        written += run;
        frame_ += run;
        if (frame_ == total && loops_)
            frame_ = 0;
    }
    if (written == 0) {
        pa_stream_cancel_write(stream_);
        return;
    }
    pa_stream_write(stream_, data, written * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    if (!loops_ && frame_ == total) {
        finished_ = true;
        release(pa_stream_drain(stream_, &PulseVoice::onDrained, this));
    }
}

void PulseVoice::onWrite(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseVoice*>(self)->fill(bytes);
}

void PulseVoice::onDrained(pa_stream* stream, int, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    if (stream != voice->stream_)
        return;
    voice->wanted_ = false;
    voice->close();
}

void PulseVoice::onStreamState(pa_stream* stream, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (voice->streamDecibels_ != voice->decibels_)
            voice->applyVolume();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // Taken away by the server (its sink went, or someone ended it): a new one, in a moment.
        voice->forget();
        voice->engine_->scheduleRetry();
        break;
    default:
        break;
    }
}

// ---- the platform's face ------------------------------------------------------------------------

PulseSound::PulseSound()
    : engine_(std::make_shared<PulseEngine>()),
      tone_(std::make_shared<const PcmSound>(pcmFromS16(synthesizeTone(kBeep, kBeepRate), kBeepRate, 1))) {}

PulseSound::~PulseSound() = default;

int PulseSound::count() {
    return engine_->sinkCount(kCountWait);
}

std::unique_ptr<AlarmSound> PulseSound::newAlarmSound() {
    return std::make_unique<PulseVoice>(engine_, true);
}

void PulseSound::beep() {
    if (!beep_)
        beep_ = std::make_unique<PulseVoice>(engine_, false);
    beep_->play(tone_);
}

} // namespace quorvane
