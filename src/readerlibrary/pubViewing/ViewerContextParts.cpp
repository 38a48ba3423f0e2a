// The parts a viewer context makes for its viewer. Made here, in the viewer
// root's folder, which may include every folder of the viewer.
#include "platform/core/LocalStore.h"
#include "readerlibrary/pubViewing/context/ViewerContext.h"
#include "readerlibrary/pubViewing/issue/Publication.h"
#include "readerlibrary/pubViewing/markup/AutoplayManager.h"
#include "readerlibrary/pubViewing/media/MusicPlayer.h"
#include "readerlibrary/pubViewing/thumbnails/ThumbnailCache.h"
#include "readerlibrary/utils/AP.h"

ViewerContext::ViewerContext(AP* ap, SwfWorkerManager* previews, QObject* parent, LocalStore* annotationStore)
    : QObject(parent),
      m_ap(ap),
      m_flags(ViewerFlags::from(*ap)),
      m_previews(previews),
      m_music(new MusicPlayer(this)),
      m_thumbnails(new ThumbnailCache(this)),
      m_autoplay(new AutoplayManager(this)),
      m_annotationStore(annotationStore) {}

ViewerContext::~ViewerContext() = default;
