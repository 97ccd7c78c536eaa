// Checks a screenshot of nl-play: the picture is what it should be (dark, or lit with detail)
// and the texts the front end reports drawing (PNG + ".txt") hold or lack given words.
//   shot_check FILE.png [--dark] [--lit] [--has TEXT]... [--lacks TEXT]... [--no-marker] [--layout]
//              [--region X0 Y0 X1 Y1 LO HI]... [--red X0 Y0 X1 Y1 LO HI]... [--smooth X0 Y0 X1 Y1 MAX]... [--differs FILE MIN]
// --red: how much redder than green and blue a rectangle is on the mean (0..1), within LO..HI.
// --region: the mean luminance (0..1) of a rectangle given in fractions of the picture (0,0 the
// top left) lies within LO..HI.
// --smooth: within a rectangle the luminance changes smoothly: the mean step from a pixel to its
// neighbours' mean (right and below) stays under MAX, as it does not on shadow acne's stripes.
// --differs: another picture of the same size differs from this one by a mean of at least MIN
// (0..1 a channel), as an effect switched on and off does.
// --layout reads FILE.png.layout (the texts' extents and the controls' rectangles left visible)
// and checks that all of them lie on the window and that no two overlap, unless one holds the
// other (a label on its button, a lock on its level button).
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
    std::string kind, name;
    double x0, y0, x1, y1;
};

int checkLayout(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "%s: missing\n", file.c_str());
        return 1;
    }
    double w = 0, h = 0;
    std::vector<Box> boxes;
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        Box b;
        ls >> b.kind;
        if (b.kind == "window") {
            ls >> w >> h;
            continue;
        }
        ls >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        std::getline(ls >> std::ws, b.name);
        boxes.push_back(b);
    }
    int failures = 0;
    const double e = 1.0;  // a pixel of rounding either way
    for (const Box& b : boxes)
        if (b.x0 < -e || b.y0 < -e || b.x1 > w + e || b.y1 > h + e) {
            std::fprintf(stderr, "off the %gx%g window: %s \"%s\" at %.0f,%.0f..%.0f,%.0f\n", w, h, b.kind.c_str(),
                         b.name.c_str(), b.x0, b.y0, b.x1, b.y1);
            ++failures;
        }
    auto holds = [&](const Box& a, const Box& b) {
        return a.x0 <= b.x0 + e && a.y0 <= b.y0 + e && a.x1 >= b.x1 - e && a.y1 >= b.y1 - e;
    };
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            const double ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (ox <= e || oy <= e || holds(a, b) || holds(b, a)) continue;
            std::fprintf(stderr, "overlapping: %s \"%s\" and %s \"%s\"\n", a.kind.c_str(), a.name.c_str(), b.kind.c_str(),
                         b.name.c_str());
            ++failures;
        }
    std::printf("%s: %zu boxes checked\n", file.c_str(), boxes.size());
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: shot_check FILE.png [--dark] [--lit] [--has TEXT] [--lacks TEXT]\n");
        return 2;
    }
    const std::string file = argv[1];
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!px) {
        std::fprintf(stderr, "%s: not a picture\n", file.c_str());
        return 1;
    }
    double sum = 0, sum2 = 0;
    std::set<int> colours;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = px + i * 3;
        const double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
        sum += l;
        sum2 += l * l;
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
    // the mean over a region (fractions of the picture) of a pixel's value, 0 to 1
    auto region = [&](double x0, double y0, double x1, double y1, auto value) {
        const int ax = std::clamp(static_cast<int>(x0 * w), 0, w - 1), bx = std::clamp(static_cast<int>(x1 * w), ax + 1, w);
        const int ay = std::clamp(static_cast<int>(y0 * h), 0, h - 1), by = std::clamp(static_cast<int>(y1 * h), ay + 1, h);
        double s = 0;
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x)
                s += value(px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3);
        return s / static_cast<double>((bx - ax) * (by - ay));
    };
    auto regionMean = [&](double x0, double y0, double x1, double y1) {
        return region(x0, y0, x1, y1, [](const unsigned char* p) { return (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0; });
    };
    // how much redder than green and blue a region is, 0 to 1 (the hunted warning's pulse)
    auto regionRed = [&](double x0, double y0, double x1, double y1) {
        return region(x0, y0, x1, y1, [](const unsigned char* p) {
            return std::max(0, static_cast<int>(p[0]) - std::max(static_cast<int>(p[1]), static_cast<int>(p[2]))) / 255.0;
        });
    };
    const double mean = sum / static_cast<double>(count);
    const double sd = std::sqrt(std::max(0.0, sum2 / static_cast<double>(count) - mean * mean));
    std::printf("%s: %dx%d, mean %.4f, deviation %.4f, %zu colours\n", file.c_str(), w, h, mean, sd, colours.size());

    std::vector<std::string> texts;
    {
        std::ifstream in(file + ".txt");
        if (!in) {
            std::fprintf(stderr, "%s.txt: missing\n", file.c_str());
            return 1;
        }
        for (std::string line; std::getline(in, line);) texts.push_back(line);
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dark") {
            if (mean > 0.03) {
                std::fprintf(stderr, "expected a dark screen, mean luminance %.4f\n", mean);
                ++failures;
            }
        } else if (a == "--lit") {
            // not blank: a picture with light, shading and detail
            if (mean < 0.01 || sd < 0.01 || colours.size() < 16) {
                std::fprintf(stderr, "expected a drawn scene: mean %.4f, deviation %.4f, %zu colours\n", mean, sd,
                             colours.size());
                ++failures;
            }
        } else if ((a == "--has" || a == "--lacks") && i + 1 < argc) {
            const std::string want = argv[++i];
            bool found = false;
            for (const std::string& t : texts) found = found || t.find(want) != std::string::npos;
            if (found != (a == "--has")) {
                std::fprintf(stderr, "expected the texts drawn %s \"%s\"; drawn:\n", a == "--has" ? "to hold" : "to lack",
                             want.c_str());
                for (const std::string& t : texts) std::fprintf(stderr, "  %s\n", t.c_str());
                ++failures;
            }
        } else if (a == "--no-marker") {
            // no marker's distance label: "12 m", "3 m up", "8 m behind"
            for (const std::string& t : texts) {
                size_t d = 0;
                while (d < t.size() && std::isdigit(static_cast<unsigned char>(t[d]))) ++d;
                const std::string rest = t.substr(d);
                if (d > 0 && (rest == " m" || rest == " m up" || rest == " m down" || rest == " m behind")) {
                    std::fprintf(stderr, "expected no marker; drawn: \"%s\"\n", t.c_str());
                    ++failures;
                }
            }
        } else if (a == "--region" && i + 6 < argc) {
            double v[6];
            for (double& x : v) x = std::atof(argv[++i]);
            const double m = regionMean(v[0], v[1], v[2], v[3]);
            std::printf("region %.2f,%.2f..%.2f,%.2f: mean %.4f\n", v[0], v[1], v[2], v[3], m);
            if (m < v[4] || m > v[5]) {
                std::fprintf(stderr, "region %.2f,%.2f..%.2f,%.2f: mean luminance %.4f, expected %.4f..%.4f\n", v[0], v[1],
                             v[2], v[3], m, v[4], v[5]);
                ++failures;
            }
        } else if (a == "--red" && i + 6 < argc) {
            double v[6];
            for (double& x : v) x = std::atof(argv[++i]);
            const double m = regionRed(v[0], v[1], v[2], v[3]);
            std::printf("region %.2f,%.2f..%.2f,%.2f: redness %.4f\n", v[0], v[1], v[2], v[3], m);
            if (m < v[4] || m > v[5]) {
                std::fprintf(stderr, "region %.2f,%.2f..%.2f,%.2f: redness %.4f, expected %.4f..%.4f\n", v[0], v[1], v[2],
                             v[3], m, v[4], v[5]);
                ++failures;
            }
        } else if (a == "--smooth" && i + 5 < argc) {
            double v[5];
            for (double& x : v) x = std::atof(argv[++i]);
            const int ax = std::clamp(static_cast<int>(v[0] * w), 1, w - 2), bx = std::clamp(static_cast<int>(v[2] * w), ax + 1, w - 1);
            const int ay = std::clamp(static_cast<int>(v[1] * h), 1, h - 2), by = std::clamp(static_cast<int>(v[3] * h), ay + 1, h - 1);
            auto lum = [&](int x, int y) {
                const unsigned char* p = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
                return (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            };
            double rough = 0;
            for (int y = ay; y < by; ++y)
                for (int x = ax; x < bx; ++x)
                    rough += std::abs(2 * lum(x, y) - 0.5 * (lum(x - 1, y) + lum(x + 1, y) + lum(x, y - 1) + lum(x, y + 1)));
            rough /= static_cast<double>((bx - ax) * (by - ay));
            std::printf("smooth %.2f,%.2f..%.2f,%.2f: roughness %.5f\n", v[0], v[1], v[2], v[3], rough);
            if (rough > v[4]) {
                std::fprintf(stderr, "region %.2f,%.2f..%.2f,%.2f: roughness %.5f above %.5f (stripes?)\n", v[0], v[1], v[2],
                             v[3], rough, v[4]);
                ++failures;
            }
        } else if (a == "--differs" && i + 2 < argc) {
            const std::string other = argv[++i];
            const double least = std::atof(argv[++i]);
            int ow = 0, oh = 0, on = 0;
            unsigned char* op = stbi_load(other.c_str(), &ow, &oh, &on, 3);
            if (!op || ow != w || oh != h) {
                std::fprintf(stderr, "%s: not a picture of %dx%d\n", other.c_str(), w, h);
                ++failures;
            } else {
                double d = 0;
                for (size_t k = 0; k < count * 3; ++k) d += std::abs(static_cast<int>(px[k]) - static_cast<int>(op[k]));
                d /= static_cast<double>(count * 3) * 255.0;
                std::printf("differs from %s: mean %.5f\n", other.c_str(), d);
                if (d < least) {
                    std::fprintf(stderr, "%s and %s differ by %.5f, expected at least %.5f\n", file.c_str(), other.c_str(), d,
                                 least);
                    ++failures;
                }
            }
            if (op) stbi_image_free(op);
        } else if (a == "--layout") {
            failures += checkLayout(file + ".layout");
        } else {
            std::fprintf(stderr, "unknown check '%s'\n", a.c_str());
            return 2;
        }
    }
    stbi_image_free(px);
    return failures ? 1 : 0;
}
