// The stations the app is made of. Each brings the screens of its own route rows (the kiosk
// its window's shell too); they are handed to the core here, above it, so the core knows no
// station.
import { registerScreens } from '@/core/router/routes'
import { registerKioskShell } from '@/core/shell/station-shells'
import { BACKOFFICE_SCREENS } from '@/views/backoffice/routes'
import { FRONTDESK_SCREENS } from '@/views/frontdesk/routes'
import { KIOSK_SCREENS, loadKioskShell } from '@/views/kiosk/routes'

registerScreens(BACKOFFICE_SCREENS)
registerScreens(FRONTDESK_SCREENS)
registerScreens(KIOSK_SCREENS)
registerKioskShell(loadKioskShell)
