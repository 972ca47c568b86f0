#pragma once
// The assist-tool container: it makes and holds the shooting aids drawn over the live view, the overlay panel,
// the guideline panel and the white/black warning panel, and frees them with it. Camera-session codes reach all
// three; of the panel events only those sharing a bit with kOverlayEventMask reach the overlay, none the others.
#include <cstdint>

#include "panels/framework/KVTContainer.h"

class PANELS_API KVTContainerAssistTool final : public KVTContainer {
public:
    static constexpr std::uint64_t kOverlayEventMask = 0x207;

    KVTContainerAssistTool();

private:
    ~KVTContainerAssistTool() override;
};
