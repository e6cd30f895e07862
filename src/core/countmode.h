#pragma once

namespace quorvane {

// The launcher's count direction, read live by panels and display windows.
enum class CountMode { Down, Up };

} // namespace quorvane
