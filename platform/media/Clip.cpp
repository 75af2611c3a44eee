/*
 * Feeds a clip from a file or a memory block through FFmpeg and hands out its pictures one at a
 * time and its sound as 16-bit samples. Start sets up the demuxer and the decoders and decodes the
 * first frame, so an opened clip has a picture ready. ReadFrame takes packets first from the queue
 * that ReadSoundAhead filled, then from ReadPacket, which decodes sound on the way into a buffer
 * that TakeAudio empties. ToBitmap converts the frame decoded last. After an end or a failure Next
 * gives nothing more until Seek has reset the state.
 */
#include "platform/media/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"
#include "platform/graphics/Bitmap.h"

namespace platform::media {

namespace {

// Limits the size in the header as well as that of each decoded frame; the largest picture takes
// 4096 * 4096 * 4 bytes, 64 MiB.
constexpr int kMaxSide = 4096;
constexpr size_t kIoBuffer = 64 * 1024;

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// FFmpeg keeps the address of this object for its read and seek callbacks, so it has to stay in
// one place as long as the clip lives.
struct Clip::State {
    // Where the bytes come from: a file or memory.
    std::FILE *file = nullptr;
    // Borrowed memory: the destructor does not free it.
    const uint8_t *mem = nullptr;
    size_t memSize = 0, memPos = 0;

    AVIOContext *io = nullptr;
    AVFormatContext *fmt = nullptr;
    AVCodecContext *video = nullptr, *audio = nullptr;
    int videoStream = -1, audioStream = -1;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr, *audioFrame = nullptr;
    SwsContext *sws = nullptr;
    SwrContext *swr = nullptr;
    // Scratch space for one converted piece of sound, kept so that its storage is reused.
    std::vector<int16_t> samples;
    std::vector<int16_t> heard; // sound read and not yet taken
    bool flushed = false;       // the end of the file was handed to the decoders
    bool fileEnded = false;     // nothing more can be read
    bool cut = false;           // shorter than its RIFF header says
    std::deque<AVPacket *> ahead; // video packets read while reading the sound ahead
    int64_t audioUs = 0;        // the time of the sound read last

    void DropAhead() {
        for (AVPacket *p : ahead)
            av_packet_free(&p);
        ahead.clear();
    }
    // The stamp of the frame decoded last, in the stream's own units; ReadFrame continues from it
    // when a frame carries none.
    int64_t lastPts = AV_NOPTS_VALUE;

    // The FFmpeg calls accept null, so this also clears up after a Start that failed halfway. The
    // demuxer goes before the I/O context it reads through, and the file goes last.
    ~State() {
        DropAhead();
        sws_freeContext(sws);
        swr_free(&swr);
        av_frame_free(&frame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&fmt);
        // With custom I/O avformat_close_input leaves this context to us. The buffer is freed
        // through io->buffer because FFmpeg may have replaced the one Start allocated.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (file)
            std::fclose(file);
    }

    // Start calls this directly for its probe, later FFmpeg does. The end is reported as
    // AVERROR_EOF and not as 0, and a failed file read looks like the end too.
    static int Read(void *opaque, uint8_t *buf, int size) {
        auto *s = static_cast<State *>(opaque);
        if (s->file) {
            size_t n = std::fread(buf, 1, static_cast<size_t>(size), s->file);
            return n == 0 ? AVERROR_EOF : static_cast<int>(n);
        }
        // memPos never passes memSize, as Seek refuses such targets, so the subtraction cannot
        // wrap.
        size_t n = std::min(static_cast<size_t>(size), s->memSize - s->memPos);
        if (n == 0)
            return AVERROR_EOF;
        std::memcpy(buf, s->mem + s->memPos, n);
        s->memPos += n;
        return static_cast<int>(n);
    }

    static int64_t Seek(void *opaque, int64_t offset, int whence) {
        auto *s = static_cast<State *>(opaque);
        // AVSEEK_FORCE is a flag that may be added to any mode; without removing it the
        // comparisons below would miss.
        whence &= ~AVSEEK_FORCE;
        if (s->file) {
            if (whence == AVSEEK_SIZE) {
                // The size is found by going to the end and back, since a size query must not move
                // the reading position.
                long at = std::ftell(s->file);
                if (std::fseek(s->file, 0, SEEK_END) != 0)
                    return -1;
                long size = std::ftell(s->file);
                std::fseek(s->file, at, SEEK_SET);
                return size;
            }
            if (std::fseek(s->file, static_cast<long>(offset), whence) != 0)
                return -1;
            return std::ftell(s->file);
        }
        int64_t base = 0;
        switch (whence) {
        case AVSEEK_SIZE:
            return static_cast<int64_t>(s->memSize);
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = static_cast<int64_t>(s->memPos);
            break;
        case SEEK_END:
            base = static_cast<int64_t>(s->memSize);
            break;
        default:
            return -1;
        }
        // With 100 bytes, SEEK_END and -10 lead to 90. Position 100 is allowed and makes the next
        // read report the end; 101 is refused and leaves the position unchanged.
        int64_t to = base + offset;
        if (to < 0 || to > static_cast<int64_t>(s->memSize))
            return -1;
        s->memPos = static_cast<size_t>(to);
        return to;
    }
};

Clip::Clip() : s_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
Clip::~Clip() = default;

std::unique_ptr<Clip> Clip::Open(const std::string &path, std::string &error) {
    std::string resolved = platform::ResolvePath(path);
    if (!platform::IsRegularFile(resolved)) {
        // TMediaPlayer::Open looks for "cannot find" at the start of the reason to choose its
        // error code, so the wording matters.
        error = "cannot find " + path;
        return nullptr;
    }
    std::unique_ptr<Clip> clip(new Clip);
    clip->s_->file = std::fopen(resolved.c_str(), "rbe");
    if (!clip->s_->file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!clip->Start(error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return clip;
}

std::unique_ptr<Clip> Clip::OpenMemory(const uint8_t *data, size_t size, std::string &error) {
    std::unique_ptr<Clip> clip(new Clip);
    clip->s_->mem = data;
    // Null data counts as empty, so the first read reports the end instead of touching the
    // pointer.
    clip->s_->memSize = data ? size : 0;
    if (!clip->Start(error))
        return nullptr;
    return clip;
}

// Stops at the first failure with a reason and leaves what was built so far to the destructor of
// State. Only picture trouble or lack of memory is fatal; a clip without usable sound still opens.
bool Clip::Start(std::string &error) {
    av_log_set_level(AV_LOG_QUIET);
    State &s = *s_;
    // The buffer has to come from av_malloc, because FFmpeg may free or replace it. It belongs to
    // the I/O context once that exists; until then a failure must free it here.
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBuffer));
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    s.io = avio_alloc_context(buffer, kIoBuffer, 0, &s, &State::Read, nullptr, &State::Seek);
    if (!s.io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    // A RIFF file knows its length: one that is shorter has been cut.
    uint8_t head[12] = {};
    if (State::Read(&s, head, sizeof head) == static_cast<int>(sizeof head) && std::memcmp(head, "RIFF", 4) == 0) {
        // The length is little-endian and leaves out the 8 bytes before it: a field of 1000
        // declares 1008 bytes, so a source of 900 is cut. The top byte is widened before its
        // shift, as 0x80 << 24 does not fit an int.
        const int64_t declared = 8 + (head[4] | head[5] << 8 | head[6] << 16 | static_cast<int64_t>(head[7]) << 24);
        s.cut = declared > State::Seek(&s, 0, AVSEEK_SIZE);
    }
    // The probe has consumed the first bytes; FFmpeg must see the clip from byte 0 to recognise
    // it.
    State::Seek(&s, 0, SEEK_SET);
    s.fmt = avformat_alloc_context();
    if (!s.fmt) {
        error = "out of memory";
        return false;
    }
    // Both are set before opening, so that FFmpeg reads through the callbacks and needs no file
    // name.
    s.fmt->pb = s.io;
    s.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A clip may not make the reader fetch anything beyond local files.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&s.fmt, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "not a video clip (" + AvText(rc) + ")";
        return false; // avformat_open_input has freed the context
    }
    // Some formats reveal their stream parameters only in the packets, so FFmpeg reads a little
    // ahead before the streams are chosen.
    rc = avformat_find_stream_info(s.fmt, nullptr);
    if (rc < 0) {
        error = "unreadable clip (" + AvText(rc) + ")";
        return false;
    }
    const AVCodec *videoCodec = nullptr;
    s.videoStream = av_find_best_stream(s.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    if (s.videoStream < 0 || !videoCodec) {
        error = s.videoStream == AVERROR_DECODER_NOT_FOUND ? "unknown video codec" : "no picture";
        return false;
    }
    AVStream *vs = s.fmt->streams[s.videoStream];
    s.video = avcodec_alloc_context3(videoCodec);
    if (!s.video || avcodec_parameters_to_context(s.video, vs->codecpar) < 0) {
        error = "out of memory";
        return false;
    }
    // One thread avoids the extra frames of delay that decoding frames in parallel brings.
    s.video->thread_count = 1;
    if ((rc = avcodec_open2(s.video, videoCodec, nullptr)) < 0) {
        error = std::string("the video codec ") + videoCodec->name + " cannot be used (" + AvText(rc) + ")";
        return false;
    }
    info_.codec = videoCodec->name;
    info_.width = vs->codecpar->width;
    info_.height = vs->codecpar->height;
    if (info_.width <= 0 || info_.height <= 0 || info_.width > kMaxSide || info_.height > kMaxSide) {
        error = "bad picture size " + std::to_string(info_.width) + "x" + std::to_string(info_.height);
        return false;
    }
    AVRational rate = vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0 ? vs->avg_frame_rate
                                                                                : vs->r_frame_rate;
    // A rate of 25/1 gives 40000 microseconds and 30000/1001 gives 33367. ReadFrame divides by
    // this value, so a missing, zero or absurdly long one falls back to 40000.
    info_.frameUs = rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 40000;
    if (info_.frameUs <= 0 || info_.frameUs > 10000000)
        info_.frameUs = 40000;
    // A frame count gives the length directly: 250 frames of 40000 make 10 seconds. Without one
    // the stream's duration is converted and the count stays 0, meaning unknown.
    if (vs->nb_frames > 0 && vs->nb_frames < INT32_MAX) {
        info_.frames = static_cast<int>(vs->nb_frames);
        info_.lengthUs = info_.frames * info_.frameUs;
    } else if (vs->duration > 0) {
        info_.lengthUs = av_rescale_q(vs->duration, vs->time_base, AVRational{1, 1000000});
    }

    const AVCodec *audioCodec = nullptr;
    // Naming the video stream makes FFmpeg prefer the sound that belongs with it.
    s.audioStream = av_find_best_stream(s.fmt, AVMEDIA_TYPE_AUDIO, -1, s.videoStream, &audioCodec, 0);
    if (s.audioStream >= 0 && audioCodec) {
        AVStream *as = s.fmt->streams[s.audioStream];
        s.audio = avcodec_alloc_context3(audioCodec);
        bool ok = s.audio && avcodec_parameters_to_context(s.audio, as->codecpar) >= 0 &&
                  avcodec_open2(s.audio, audioCodec, nullptr) >= 0 && s.audio->sample_rate > 0 &&
                  s.audio->sample_rate <= 192000 && s.audio->ch_layout.nb_channels > 0;
        if (ok) {
            // The resampler needs a full channel layout, so a stream that tells only its channel
            // count gets the usual layout for it. The output keeps the rate but has at most two
            // channels: six become stereo, mono stays mono.
            AVChannelLayout in{}, out{};
            if (s.audio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, s.audio->ch_layout.nb_channels);
            else
                av_channel_layout_copy(&in, &s.audio->ch_layout);
            av_channel_layout_default(&out, std::min(2, s.audio->ch_layout.nb_channels));
            ok = swr_alloc_set_opts2(&s.swr, &out, AV_SAMPLE_FMT_S16, s.audio->sample_rate, &in,
                                     s.audio->sample_fmt, s.audio->sample_rate, 0, nullptr) >= 0 &&
                 swr_init(s.swr) >= 0;
            info_.audioChannels = out.nb_channels;
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
        }
        if (ok) {
            info_.hasAudio = true;
            info_.audioRate = s.audio->sample_rate;
        } else {
            // A clip whose sound cannot be read still shows its pictures.
            avcodec_free_context(&s.audio);
            swr_free(&s.swr);
            s.audioStream = -1;
            info_.audioChannels = 0;
        }
    }
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    s.audioFrame = av_frame_alloc();
    if (!s.packet || !s.frame || !s.audioFrame) {
        error = "out of memory";
        return false;
    }
    // Decoding the first frame here proves that the clip can be shown, and gives its owner a
    // picture before any call of Next.
    if (!Next()) {
        error = error_.empty() ? "no frame can be decoded" : error_;
        return false;
    }
    return true;
}

bool Clip::Next() {
    if (atEnd_)
        return false;
    return ReadFrame();
}

// Asks the decoder for a frame first and feeds it a packet only when it wants more, since one
// packet may give no frame or several. A false return always sets atEnd_; error_ is filled when
// there is a reason to tell.
bool Clip::ReadFrame() {
    State &s = *s_;
    AVStream *vs = s.fmt->streams[s.videoStream];
    for (;;) {
        int rc = avcodec_receive_frame(s.video, s.frame);
        if (rc == 0) {
            int64_t pts = s.frame->best_effort_timestamp;
            // A frame without a stamp is placed one unit after the previous one, or at 0 if it is
            // the first.
            if (pts == AV_NOPTS_VALUE)
                pts = s.lastPts == AV_NOPTS_VALUE ? 0 : s.lastPts + 1;
            s.lastPts = pts;
            // Times count from the start of the stream, so a clip whose first stamp is not 0 still
            // begins at 0; earlier stamps are clamped.
            int64_t start = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
            frameUs_ = std::max<int64_t>(0, av_rescale_q(pts - start, vs->time_base, AVRational{1, 1000000}));
            // The number comes from the time and not from a counter, so it is also right after a
            // seek: 120000 / 40000 is frame 3. Rounding absorbs stamps that are slightly off.
            frameIndex_ = static_cast<int>(std::llround(static_cast<double>(frameUs_) /
                                                        static_cast<double>(info_.frameUs)));
            if (s.frame->width <= 0 || s.frame->height <= 0 || s.frame->width > kMaxSide ||
                s.frame->height > kMaxSide) {
                error_ = "bad frame size";
                atEnd_ = true;
                return false;
            }
            return true;
        }
        if (rc == AVERROR_EOF) {
            atEnd_ = true;
            // Frames missing at the end count as damage only in a file that was cut: a clip
            // may name frames it left empty.
            if (s.cut && info_.frames > 0 && frameIndex_ + 1 < info_.frames)
                error_ = "the clip ends after " + std::to_string(frameIndex_ + 1) + " of its " +
                         std::to_string(info_.frames) + " frames";
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            error_ = "frame " + std::to_string(frameIndex_ + 1) + " cannot be decoded (" + AvText(rc) + ")";
            atEnd_ = true;
            return false;
        }
        if (s.flushed) {
            atEnd_ = true; // a decoder that neither gives frames nor ends
            return false;
        }
        AVPacket *packet = nullptr;
        // Queued packets were read before anything still in the file, and the decoder needs them
        // in file order.
        if (!s.ahead.empty()) {
            packet = s.ahead.front();
            s.ahead.pop_front();
        } else if (ReadPacket()) {
            // A sound packet was already decoded by ReadPacket, so only its data is left to
            // release.
            if (s.packet->stream_index != s.videoStream) {
                av_packet_unref(s.packet);
                continue;
            }
            packet = s.packet;
        } else {
            // The end of the file, or a read that fails there: the decoder gives what it holds.
            avcodec_send_packet(s.video, nullptr);
            // From here on the decoder is draining; it may be told so only once, and another
            // request for input is then taken as the end.
            s.flushed = true;
            continue;
        }
        rc = avcodec_send_packet(s.video, packet);
        // s.packet is reused for each read and only loses its contents; a packet from the queue is
        // a clone owned here and is freed whole.
        if (packet == s.packet)
            av_packet_unref(packet);
        else
            av_packet_free(&packet);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            error_ = "frame " + std::to_string(frameIndex_ + 1) + " cannot be decoded (" + AvText(rc) + ")";
            atEnd_ = true;
            return false;
        }
    }
}

// Reads the next packet into s.packet, decoding it at once when it is sound; false at the end.
bool Clip::ReadPacket() {
    State &s = *s_;
    // The end is remembered until Seek, so a failed read is not tried again. After a true result
    // the caller must unref s.packet, because av_read_frame overwrites it without releasing the
    // old data.
    if (s.fileEnded)
        return false;
    if (av_read_frame(s.fmt, s.packet) < 0) {
        s.fileEnded = true;
        return false;
    }
    if (s.packet->stream_index == s.audioStream) {
        AVStream *as = s.fmt->streams[s.audioStream];
        // Marks where the packet's sound ends, not where it begins: stamp 44100 plus 1024 samples
        // at 44100 Hz gives 1023220 microseconds. A packet without a stamp leaves the mark alone.
        if (s.packet->pts != AV_NOPTS_VALUE)
            s.audioUs = av_rescale_q(s.packet->pts + s.packet->duration, as->time_base, AVRational{1, 1000000});
        DecodeAudio();
    }
    return true;
}

void Clip::ReadSoundAhead(int64_t untilUs) {
    State &s = *s_;
    if (s.audioStream < 0)
        return;
    // The limit of 256 kept packets bounds the memory when sound is sparse or its stamps do not
    // advance.
    while (s.audioUs < untilUs && s.ahead.size() < 256 && ReadPacket()) {
        // The clone holds its own reference to the data, which therefore outlives the unref of
        // s.packet below.
        AVPacket *copy = s.packet->stream_index == s.videoStream ? av_packet_clone(s.packet) : nullptr;
        if (copy)
            s.ahead.push_back(copy);
        const bool lost = s.packet->stream_index == s.videoStream && !copy;
        av_packet_unref(s.packet);
        if (lost) {
            error_ = "out of memory";
            break;
        }
    }
}

void Clip::DecodeAudio() {
    State &s = *s_;
    if (avcodec_send_packet(s.audio, s.packet) < 0)
        return; // a damaged piece of sound is left out
    while (avcodec_receive_frame(s.audio, s.audioFrame) == 0) {
        // An upper bound that includes samples the resampler still holds; swr_convert returns the
        // real number. Both count samples per channel, so 1024 stereo samples fill 2048 values.
        int room = swr_get_out_samples(s.swr, s.audioFrame->nb_samples);
        if (room > 0) {
            s.samples.resize(static_cast<size_t>(room) * static_cast<size_t>(info_.audioChannels));
            auto *out = reinterpret_cast<uint8_t *>(s.samples.data());
            int got = swr_convert(s.swr, &out, room, const_cast<const uint8_t **>(s.audioFrame->extended_data),
                                  s.audioFrame->nb_samples);
            if (got > 0) {
                size_t n = static_cast<size_t>(got) * static_cast<size_t>(info_.audioChannels);
                s.heard.insert(s.heard.end(), s.samples.begin(), s.samples.begin() + static_cast<ptrdiff_t>(n));
                // Ten seconds: 44100 * 2 * 10 = 882000 values in stereo. The oldest are dropped,
                // and since both sizes are multiples of the channel count, left and right stay in
                // step.
                size_t cap = static_cast<size_t>(info_.audioRate) * static_cast<size_t>(info_.audioChannels) * 10;
                if (s.heard.size() > cap)
                    s.heard.erase(s.heard.begin(), s.heard.end() - static_cast<ptrdiff_t>(cap));
            }
        }
        av_frame_unref(s.audioFrame);
    }
}

// Jumps to a key frame at or before k and decodes forward from there: with key frames at 30 and
// 40, asking for 37 decodes 30 to 37. A negative k means 0.
bool Clip::Seek(int k) {
    State &s = *s_;
    if (k < 0)
        k = 0;
    AVStream *vs = s.fmt->streams[s.videoStream];
    int64_t start = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
    int64_t ts = start + av_rescale_q(static_cast<int64_t>(k) * info_.frameUs, AVRational{1, 1000000}, vs->time_base);
    // If the time cannot be reached, the stream's start and then byte 0 are tried; both only mean
    // more frames to decode on the way.
    if (av_seek_frame(s.fmt, s.videoStream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(s.fmt, s.videoStream, start, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s.fmt, -1, 0, 0, 0, AVSEEK_FLAG_BYTE) < 0) {
        error_ = "cannot go to frame " + std::to_string(k);
        return false;
    }
    // The decoders still hold frames of the old place and may be draining; the flush drops both,
    // which is why flushed can be reset below.
    avcodec_flush_buffers(s.video);
    if (s.audio)
        avcodec_flush_buffers(s.audio);
    s.flushed = false;
    s.fileEnded = false;
    s.DropAhead();
    s.audioUs = 0;
    s.lastPts = AV_NOPTS_VALUE;
    atEnd_ = false;
    frameIndex_ = -1;
    error_.clear();
    s.heard.clear();
    bool ok = false;
    // Stops at the first frame numbered k or higher, so a gap in the stamps does not run on to the
    // end; false if the clip ends before k.
    while ((ok = ReadFrame()) && frameIndex_ < k) {
    }
    return ok;
}

void Clip::TakeAudio(std::vector<int16_t> &out) {
    // Swapping hands the samples over without a copy, and the caller's old storage is emptied and
    // used for the next ones.
    out.swap(s_->heard);
    s_->heard.clear();
}

void Clip::ToBitmap(TBitmap &picture) {
    State &s = *s_;
    if (picture.Width() != info_.width || picture.Height() != info_.height)
        picture.SetSize(info_.width, info_.height);
    // A frame without data, as after the end of the clip, leaves the bitmap's pixels as they are.
    if (!s.frame->data[0] && !s.frame->hw_frames_ctx)
        return;
    // The converter is reused until the frame's size or format changes, even within a clip; the
    // result always has the size from the header.
    s.sws = sws_getCachedContext(s.sws, s.frame->width, s.frame->height,
                                 static_cast<AVPixelFormat>(s.frame->format), info_.width, info_.height,
                                 AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (!s.sws)
        return;
    // All colours go into one plane of four bytes a pixel, 1280 bytes a row at width 320, so the
    // bitmap's rows must follow each other from the top without gaps.
    uint8_t *dest[4] = {reinterpret_cast<uint8_t *>(picture.Bits()), nullptr, nullptr, nullptr};
    int lines[4] = {info_.width * 4, 0, 0, 0};
    sws_scale(s.sws, s.frame->data, s.frame->linesize, 0, s.frame->height, dest, lines);
}

} // namespace platform::media
