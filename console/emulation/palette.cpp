// The xterm 256-colour palette and the nearest PC colour to any RGB colour,
// judged in CIELAB by the CIE94 difference, which weighs lightness over
// saturation as the eye does.
#include "console/emulation/palette.h"

#include <cmath>

#include "console/model/pc_colours.h"

namespace {

struct Lab {
    double lightness, a, b;
};

double linearLight(int component) {
    double c = component / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double labCurve(double t) {
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// sRGB to CIELAB under the D65 white point.
Lab labOf(int red, int green, int blue) {
    double r = linearLight(red), g = linearLight(green), b = linearLight(blue);
    double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The square of the CIE94 difference of sample from reference (graphic arts weights).
double cie94Squared(const Lab& reference, const Lab& sample) {
    double referenceChroma = std::hypot(reference.a, reference.b);
    double sampleChroma = std::hypot(sample.a, sample.b);
    double lightness = reference.lightness - sample.lightness;
    double chroma = referenceChroma - sampleChroma;
    double da = reference.a - sample.a, db = reference.b - sample.b;
    double hueSquared = da * da + db * db - chroma * chroma;
    if (hueSquared < 0) hueSquared = 0;
    double chromaScale = 1.0 + 0.045 * referenceChroma;
    double hueScale = 1.0 + 0.015 * referenceChroma;
    return lightness * lightness + chroma * chroma / (chromaScale * chromaScale) +
           hueSquared / (hueScale * hueScale);
}

struct PcLabs {
    Lab colours[16];
    PcLabs() {
        for (int colour = 0; colour < 16; ++colour)
            colours[colour] = labOf(pcRgb[colour][0], pcRgb[colour][1], pcRgb[colour][2]);
    }
};

// Worked out once: a command may change colour for every character.
struct XtermToPc {
    signed char colours[256];
    XtermToPc() {
        for (int index = 0; index < 256; ++index) {
            int red, green, blue;
            xtermColourRgb(index, red, green, blue);
            colours[index] = static_cast<signed char>(index < 8    ? ansiToPc[index]
                                                      : index < 16 ? ansiToPc[index - 8] + 8
                                                                   : nearestPcColour(red, green, blue));
        }
    }
};

}  // namespace

void xtermColourRgb(int index, int& red, int& green, int& blue) {
    if (index < 16) {
        int colour = index < 8 ? ansiToPc[index] : ansiToPc[index - 8] + 8;
        red = pcRgb[colour][0];
        green = pcRgb[colour][1];
        blue = pcRgb[colour][2];
        return;
    }
    if (index >= 232) {
        red = green = blue = 8 + 10 * (index - 232);
        return;
    }
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    index -= 16;
    red = levels[index / 36];
    green = levels[(index / 6) % 6];
    blue = levels[index % 6];
}

int nearestPcColour(int red, int green, int blue) {
    static const PcLabs pc;
    // Programs that colour in RGB tend to give the same colour again and again.
    static int lastRgb = -1, lastColour = 0;
    int rgb = (red & 255) << 16 | (green & 255) << 8 | (blue & 255);
    if (rgb == lastRgb) return lastColour;
    Lab sample = labOf(red, green, blue);
    int best = 0;
    double bestDistance = 0;
    for (int colour = 0; colour < 16; ++colour) {
        double distance = cie94Squared(pc.colours[colour], sample);
        if (colour == 0 || distance < bestDistance) {
            bestDistance = distance;
            best = colour;
        }
    }
    lastRgb = rgb;
    lastColour = best;
    return best;
}

int pcColourOfXterm(int index) {
    static const XtermToPc table;
    return index >= 0 && index < 256 ? table.colours[index] : 7;
}
