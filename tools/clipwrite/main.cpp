// clipwrite: writes a test video clip (AVI) of solid-colour frames with a tone track.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "tools/common/ToolIO.h"

namespace {

const char kUsage[] = R"(usage: clipwrite [--size WxH] [--fps N] [--frames N] [--codec raw|msvideo1|cinepak|mjpeg]
                 [--colours RRGGBB,...] [--tone HZ] [--rate N] [--silent]
                 [--cut PERCENT] [--bad-header] [--bad-codec] OUTPUT
Writes an AVI clip: frame k is a solid picture of the (k mod count)th colour, with a 16-bit
mono sine tone track. Defaults: 160x120, 25 frames a second, 25 frames, raw (uncompressed
24-bit DIB), colours FF0000,00FF00,0000FF,FFFF00, a 440 Hz tone at 22050 Hz.
  --size WxH       1 to 1024 by 1 to 768 (msvideo1 and cinepak need multiples of 4)
  --fps N          1 to 60 frames a second
  --frames N       1 frame to 3 minutes of frames
  --tone HZ        0 (silence) to 10000;  --rate N: 8000 to 48000;  --silent: no sound track
  --cut PERCENT    keeps only the first 1 to 99 per cent of the file's bytes (a cut clip)
  --bad-header     spoils the file's header so that it no longer reads as a clip
  --bad-codec      names a codec that does not exist in place of the clip's own (not with raw)
The file is written beside its place and renamed into it when complete.
)";

// Prints the reason and gives exit status 2, which marks a wrong command line. Failures once the
// switches are accepted exit with 1 instead.
int Refuse(const std::string &why) {
    std::cerr << "clipwrite: " << why << "\n(clipwrite --help shows the usage)\n";
    return 2;
}

// Replaces `out` with the listed colours as 0xRRGGBB numbers: "FF0000,00FF00" gives 0xFF0000 and
// 0x00FF00. On false, `out` may be empty or half filled, so the caller must not go on to use it.
bool Colours(const std::string &text, std::vector<uint32_t> &out) {
    std::stringstream s(text);
    std::string item;
    out.clear();
    while (std::getline(s, item, ',')) {
        // The length and digit tests come before strtoul, which by itself would also take a sign,
        // blanks or a 0x prefix.
        if (item.size() != 6 || item.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        out.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 16)));
    }
    // getline gives no empty item after a final comma, so "FF0000," needs its own test. The test
    // for no colours comes first because back() must not be called on an empty text.
    return !out.empty() && out.size() <= 256 && text.back() != ',';
}

// The command line's settings, filled by main and only read afterwards. A cut of 0 means no cut,
// since --cut accepts 1 to 99. A tone of 0 still writes a sound track of zero samples, while
// `silent` leaves the track out.
struct Options {
    long width = 160, height = 120, fps = 25, frames = 25, tone = 440, rate = 22050, cut = 0;
    bool silent = false, badHeader = false, badCodec = false;
    std::string codec = "raw";
    std::vector<uint32_t> colours{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::string output;
};

std::string AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Writes the clip to `path`; false with a reason.
class Writer {
public:
    // Runs after success and after any early return from Write, so some members may still be null;
    // the FFmpeg free calls accept that. The output file is closed before its format context is
    // freed, because freeing the context does not close it.
    ~Writer() {
        av_frame_free(&rgb_);
        av_frame_free(&picture_);
        av_frame_free(&sound_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        sws_freeContext(sws_);
        if (out_) {
            if (out_->pb)
                avio_closep(&out_->pb);
            avformat_free_context(out_);
        }
    }

    uint32_t codecTag = 0; // the four characters that name the video codec in the file

    // Sets up the encoders and streams, writes the header, then alternates one picture with the
    // sound that plays during it, and at the end drains the encoders and writes the trailer. Meant
    // for one call per Writer, as it fills the pointer members without freeing earlier values.
    bool Write(const Options &o, const std::string &path, std::string &error) {
        // The format is named outright because the path main passes ends in ".tmp" and a process
        // number, from which FFmpeg could not tell the container.
        int rc = avformat_alloc_output_context2(&out_, nullptr, "avi", path.c_str());
        if (rc < 0 || !out_)
            return Fail(error, "no AVI writer", rc);
        const char *name = o.codec == "raw" ? "rawvideo" : o.codec.c_str();
        const AVCodec *codec = avcodec_find_encoder_by_name(name);
        if (!codec) {
            error = "this FFmpeg has no " + o.codec + " encoder";
            return false;
        }
        AVStream *vs = avformat_new_stream(out_, nullptr);
        video_ = avcodec_alloc_context3(codec);
        if (!vs || !video_)
            return Fail(error, "out of memory", 0);
        video_->width = static_cast<int>(o.width);
        video_->height = static_cast<int>(o.height);
        // One tick is one picture, so frame k simply carries the timestamp k.
        video_->time_base = AVRational{1, static_cast<int>(o.fps)};
        video_->framerate = AVRational{static_cast<int>(o.fps), 1};
        video_->gop_size = 12;
        // Each encoder gets the pixel layout chosen for it here, and the RGB canvas is converted
        // to that layout for every frame. The mjpeg layout stores colour at half the width and
        // height, which is why main asks for even sizes.
        video_->pix_fmt = o.codec == "raw"        ? AV_PIX_FMT_BGR24
                          : o.codec == "msvideo1" ? AV_PIX_FMT_RGB555LE
                          : o.codec == "cinepak"  ? AV_PIX_FMT_RGB24
                                                  : AV_PIX_FMT_YUVJ420P;
        // Equal limits and a fixed global quality hold the quantiser at 2, near the fine end of
        // its scale. The quality is given in lambda units, hence the FF_QP2LAMBDA factor.
        if (o.codec == "mjpeg") {
            video_->qmin = video_->qmax = 2;
            video_->flags |= AV_CODEC_FLAG_QSCALE;
            video_->global_quality = FF_QP2LAMBDA * 2;
        }
        // Some containers want the codec's setup data in the header rather than in the packets.
        // The encoder must know this before it is opened.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER)
            video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(video_, codec, nullptr)) < 0)
            return Fail(error, "the " + o.codec + " encoder refuses this clip", rc);
        // Copied only after the encoder is open, since opening it can fill in setup data that the
        // stream must carry.
        avcodec_parameters_from_context(vs->codecpar, video_);
        vs->time_base = video_->time_base;
        vs->avg_frame_rate = video_->framerate;

        AVStream *as = nullptr;
        // With --silent, `audio_` stays null, and the later steps test that pointer to skip the
        // sound.
        if (!o.silent) {
            const AVCodec *pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
            as = avformat_new_stream(out_, nullptr);
            audio_ = avcodec_alloc_context3(pcm);
            if (!pcm || !as || !audio_)
                return Fail(error, "out of memory", 0);
            audio_->sample_rate = static_cast<int>(o.rate);
            audio_->sample_fmt = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&audio_->ch_layout, 1);
            // One tick is one sample, so sound timestamps are plain sample numbers.
            audio_->time_base = AVRational{1, static_cast<int>(o.rate)};
            if ((rc = avcodec_open2(audio_, pcm, nullptr)) < 0)
                return Fail(error, "the sound encoder refuses the rate", rc);
            avcodec_parameters_from_context(as->codecpar, audio_);
            as->time_base = audio_->time_base;
        }
        if ((rc = avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail(error, "cannot write " + path, rc);
        if ((rc = avformat_write_header(out_, nullptr)) < 0)
            return Fail(error, "cannot write the header", rc);
        // Taken after the header is written, because the muxer may choose the tag while writing
        // it. Damage later searches the file for these four bytes.
        codecTag = vs->codecpar->codec_tag;

        packet_ = av_packet_alloc();
        // `rgb_` is the canvas the colour is painted on, and `picture_` is the same picture in the
        // encoder's layout. Both have the same size, so the scaler only converts pixels and never
        // resizes.
        rgb_ = Frame(AV_PIX_FMT_RGB24, video_->width, video_->height);
        picture_ = Frame(video_->pix_fmt, video_->width, video_->height);
        sws_ = sws_getContext(video_->width, video_->height, AV_PIX_FMT_RGB24, video_->width, video_->height,
                              video_->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        if (!packet_ || !rgb_ || !picture_ || !sws_)
            return Fail(error, "out of memory", 0);
        int64_t samplesDone = 0;
        for (long k = 0; k < o.frames; ++k) {
            // The colours repeat in order: with the four defaults, frame 5 takes index 1, which is
            // 00FF00.
            uint32_t c = o.colours[static_cast<size_t>(k) % o.colours.size()];
            for (int y = 0; y < video_->height; ++y) {
                // Rows are found through linesize because FFmpeg may pad each row beyond 3 * width
                // bytes.
                uint8_t *row = rgb_->data[0] + static_cast<ptrdiff_t>(y) * rgb_->linesize[0];
                for (int x = 0; x < video_->width; ++x) {
                    row[3 * x] = static_cast<uint8_t>(c >> 16);
                    row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
                    row[3 * x + 2] = static_cast<uint8_t>(c);
                }
            }
            // The encoder may still hold the previous picture's buffer. This call gives `picture_`
            // a buffer of its own in that case, so that painting the next frame cannot alter one
            // already sent.
            if (av_frame_make_writable(picture_) < 0)
                return Fail(error, "out of memory", 0);
            sws_scale(sws_, rgb_->data, rgb_->linesize, 0, video_->height, picture_->data, picture_->linesize);
            picture_->pts = k;
            if (!Encode(video_, vs, picture_, error))
                return false;
            if (audio_) {
                // The number of samples due by the end of frame k, always worked out from the
                // clip's start so that rounding does not add up. At 22050 Hz and 60 frames a
                // second the totals are 367, then 735, so the frames get 367 and 368 samples.
                int64_t upTo = (k + 1) * o.rate / o.fps;
                if (!Tone(o, as, samplesDone, static_cast<int>(upTo - samplesDone), error))
                    return false;
                samplesDone = upTo;
            }
        }
        // A null frame tells an encoder that its input is over and makes it hand out the packets
        // it still holds. This must come before the trailer, after which no packet can be added.
        if (!Encode(video_, vs, nullptr, error) || (audio_ && !Encode(audio_, as, nullptr, error)))
            return false;
        if ((rc = av_write_trailer(out_)) < 0)
            return Fail(error, "cannot finish the file", rc);
        // Closing flushes the last buffered bytes, so a write that fails late, on a full disk for
        // instance, is reported here. It also sets `pb` to null, which keeps the destructor from
        // closing it again.
        if ((rc = avio_closep(&out_->pb)) < 0)
            return Fail(error, "cannot write " + path, rc);
        return true;
    }

private:
    // Always false, so that callers can write `return Fail(...)`. A negative `rc` adds FFmpeg's
    // own text in brackets; callers pass 0 when there is no code to explain.
    static bool Fail(std::string &error, const std::string &why, int rc) {
        error = rc < 0 ? why + " (" + AvText(rc) + ")" : why;
        return false;
    }

    // A new frame with its pixel buffer, owned by the caller, or null if either allocation fails:
    // av_frame_free also clears `f`, so the last line then returns null.
    static AVFrame *Frame(AVPixelFormat format, int w, int h) {
        AVFrame *f = av_frame_alloc();
        if (!f)
            return nullptr;
        f->format = format;
        f->width = w;
        f->height = h;
        if (av_frame_get_buffer(f, 0) < 0)
            av_frame_free(&f);
        return f;
    }

    // Encodes `count` samples starting at sample number `first` of the whole clip.
    bool Tone(const Options &o, AVStream *as, int64_t first, int count, std::string &error) {
        if (count <= 0)
            return true;
        // A new frame is made each time because the count can differ from one call to the next and
        // the encoder may still refer to the old buffer.
        av_frame_free(&sound_);
        sound_ = av_frame_alloc();
        if (!sound_)
            return Fail(error, "out of memory", 0);
        sound_->format = AV_SAMPLE_FMT_S16;
        sound_->sample_rate = audio_->sample_rate;
        av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
        sound_->nb_samples = count;
        if (av_frame_get_buffer(sound_, 0) < 0)
            return Fail(error, "out of memory", 0);
        auto *samples = reinterpret_cast<int16_t *>(sound_->data[0]);
        for (int i = 0; i < count; ++i) {
            // Time is counted from the clip's start, so the wave runs on without a click between
            // calls. At 440 Hz and 22050 Hz, sample 882 lies at 0.04 s, which is 17.6 cycles in,
            // and the second call picks up there.
            double t = static_cast<double>(first + i) / static_cast<double>(o.rate);
            // The peak of 12000 stays well inside the 16-bit limit of 32767.
            samples[i] = static_cast<int16_t>(o.tone > 0 ? std::sin(2 * M_PI * static_cast<double>(o.tone) * t) * 12000 : 0);
        }
        sound_->pts = first;
        return Encode(audio_, as, sound_, error);
    }

    // Sends one frame, or null to finish, and writes every packet the encoder then has ready. One
    // frame may yield no packet or several, so the loop ends only when the encoder asks for more
    // input (EAGAIN) or is drained (EOF).
    bool Encode(AVCodecContext *ctx, AVStream *st, AVFrame *frame, std::string &error) {
        int rc = avcodec_send_frame(ctx, frame);
        if (rc < 0)
            return Fail(error, "cannot encode", rc);
        for (;;) {
            rc = avcodec_receive_packet(ctx, packet_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return Fail(error, "cannot encode", rc);
            // Writing the header may have changed the stream's time base from the one requested,
            // so timestamps are converted from the encoder's ticks to the stream's.
            av_packet_rescale_ts(packet_, ctx->time_base, st->time_base);
            packet_->stream_index = st->index;
            // The muxer orders sound and picture packets by time and takes over the packet's data,
            // leaving `packet_` blank for the next round.
            if ((rc = av_interleaved_write_frame(out_, packet_)) < 0)
                return Fail(error, "cannot write a frame", rc);
        }
    }

    AVFormatContext *out_ = nullptr;
    AVCodecContext *video_ = nullptr, *audio_ = nullptr;
    AVFrame *rgb_ = nullptr, *picture_ = nullptr, *sound_ = nullptr;
    AVPacket *packet_ = nullptr;
    SwsContext *sws_ = nullptr;
};

// Applies the damage switches to the written bytes.
bool Damage(const Options &o, uint32_t codecTag, const std::string &path, std::string &error) {
    // With no damage asked for, the file is neither read nor rewritten. Otherwise the changes are
    // made in memory, with the cut last so that the codec search sees the whole header.
    if (!o.cut && !o.badHeader && !o.badCodec)
        return true;
    std::string bytes;
    if (!toolio::ReadAll(path, bytes)) {
        error = "cannot read back " + path;
        return false;
    }
    if (o.badHeader && bytes.size() >= 12) {
        // The RIFF and AVI marks and the size between them.
        std::memcpy(&bytes[0], "JUNKJUNKJUNK", 12);
    }
    if (o.badCodec) {
        // The stream header and the picture format both name the codec.
        const std::string tag(reinterpret_cast<const char *>(&codecTag), 4);
        // Only the first 8192 bytes are searched, so that picture data which happens to hold the
        // same four bytes is left alone.
        const size_t headers = std::min<size_t>(bytes.size(), 8192);
        int found = 0;
        for (size_t at = bytes.find(tag); at != std::string::npos && at < headers; at = bytes.find(tag, at + 4)) {
            bytes.replace(at, 4, "QQQQ");
            ++found;
        }
        // Finding no name is an error, since the clip would otherwise be passed off as damaged
        // while still naming its codec.
        if (!found) {
            error = "the codec's name is not in the header";
            return false;
        }
    }
    // Multiplied before dividing to keep the precision: 1001 bytes at 30 per cent leave 300.
    if (o.cut)
        bytes.resize(bytes.size() * static_cast<size_t>(o.cut) / 100);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so that a failure to flush the last bytes also counts.
    f.close();
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // Takes the argument after the switch and moves `i` past it, so the loop does not read it
        // again as a switch. False when the switch is the last argument.
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--size") {
            size_t x = std::string::npos;
            if (!value(v) || (x = v.find('x')) == std::string::npos ||
                !toolio::ParseNumber(v.substr(0, x), 1, 1024, o.width) || !toolio::ParseNumber(v.substr(x + 1), 1, 768, o.height))
                return Refuse("--size takes WxH, 1 to 1024 by 1 to 768");
        } else if (a == "--fps") {
            if (!value(v) || !toolio::ParseNumber(v, 1, 60, o.fps))
                return Refuse("--fps takes 1 to 60");
        } else if (a == "--frames") {
            // The widest possible limit, 3 minutes at 60 frames a second. The limit for the chosen
            // rate is tested after the loop, because --fps may follow --frames.
            if (!value(v) || !toolio::ParseNumber(v, 1, 180 * 60, o.frames))
                return Refuse("--frames takes 1 to 10800");
        } else if (a == "--codec") {
            if (!value(v) || (v != "raw" && v != "msvideo1" && v != "cinepak" && v != "mjpeg"))
                return Refuse("--codec takes raw, msvideo1, cinepak or mjpeg");
            o.codec = v;
        } else if (a == "--colours") {
            if (!value(v) || !Colours(v, o.colours))
                return Refuse("--colours takes RRGGBB values separated by commas");
        } else if (a == "--tone") {
            if (!value(v) || !toolio::ParseNumber(v, 0, 10000, o.tone))
                return Refuse("--tone takes 0 to 10000");
        } else if (a == "--rate") {
            if (!value(v) || !toolio::ParseNumber(v, 8000, 48000, o.rate))
                return Refuse("--rate takes 8000 to 48000");
        } else if (a == "--cut") {
            if (!value(v) || !toolio::ParseNumber(v, 1, 99, o.cut))
                return Refuse("--cut takes a percentage from 1 to 99");
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--bad-header") {
            o.badHeader = true;
        } else if (a == "--bad-codec") {
            o.badCodec = true;
        } else if (!a.empty() && a[0] == '-') {
            return Refuse("unknown switch " + a);
        } else if (!o.output.empty()) {
            return Refuse("one output file only");
        } else {
            o.output = a;
        }
    }
    if (o.output.empty())
        return Refuse("no output file given");
    // Checks that involve two switches wait until all are read, so their order on the command line
    // does not matter. At 25 frames a second the limit is 4500 frames.
    if (o.frames > 180 * o.fps)
        return Refuse("a clip holds at most 3 minutes");
    if ((o.codec == "msvideo1" || o.codec == "cinepak") && (o.width % 4 || o.height % 4))
        return Refuse(o.codec + " needs a width and height that are multiples of 4");
    if (o.badCodec && o.codec == "raw")
        return Refuse("--bad-codec needs a codec with a name: msvideo1, cinepak or mjpeg");
    if (o.codec == "mjpeg" && (o.width % 2 || o.height % 2))
        return Refuse("mjpeg needs an even width and height");
    std::string error;
    if (!toolio::CheckOutput(o.output, error) || o.output == "-") {
        std::cerr << "clipwrite: " << (o.output == "-" ? "the clip goes to a file, not standard output" : error) << "\n";
        return 1;
    }
    av_log_set_level(AV_LOG_ERROR);
    // Beside the output, so that the rename stays within one folder; the process number keeps
    // clips being written at the same time apart.
    std::string temp = o.output + ".tmp" + std::to_string(getpid());
    bool ok;
    uint32_t codecTag = 0;
    {
        // The block ends the Writer's life before the file is damaged, renamed or removed, so no
        // handle on it is still open. The tag is copied out first because it goes with the Writer.
        Writer w;
        ok = w.Write(o, temp, error);
        codecTag = w.codecTag;
    }
    if (ok)
        ok = Damage(o, codecTag, temp, error);
    if (ok && std::rename(temp.c_str(), o.output.c_str()) != 0) {
        error = "cannot rename into " + o.output + ": " + std::strerror(errno);
        ok = false;
    }
    // Any failure removes the temporary file, and an earlier file at the output path stays as it
    // was.
    if (!ok) {
        std::remove(temp.c_str());
        std::cerr << "clipwrite: " << error << "\n";
        return 1;
    }
    return 0;
}
