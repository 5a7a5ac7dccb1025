#pragma once
// The program's widget style: Fusion, with the few icons it would read from picture files at
// start-up drawn instead, so that no picture decoder is loaded before a picture is shown.

class QStyle;

namespace izpit {

QStyle* programStyle();

} // namespace izpit
