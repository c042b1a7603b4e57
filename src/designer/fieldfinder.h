#pragma once
// The designer's help with scanned pages: the boxes printed on a page's
// picture (found once per picture), proposed as marks, and straightening a
// picture that lies askew.

#include "formimport/boxdetect.h"
#include "model/formular.h"

#include <QByteArray>
#include <optional>
#include <vector>

class QWidget;

class TFieldFinder {
public:
    // The boxes on the page's picture, found when the picture is new.
    const std::vector<blw::TFoundBox>& BoxesOf(const blw::TFormularPage& page);
    // The boxes of the page in which no mark starts yet.
    std::vector<blw::TFoundBox> FreeBoxesOf(const blw::TFormularPage& page);

    // How far a picture lies askew is shown as this many degrees and more.
    static constexpr double kVisibleSkew = 0.1;

    // Finds how far the picture lies askew and, when it does, asks whether to
    // straighten it: the straightened picture as a JPEG of the quality, or
    // nothing (straight, or the user said no). sayWhenStraight: says so when
    // the picture is straight already.
    static std::optional<blw::TPicture> AskStraightened(const blw::TPicture& picture, int quality,
                                                        bool sayWhenStraight);

private:
    QByteArray m_picture; // what the boxes were found on
    std::vector<blw::TFoundBox> m_boxes;
};
