// The stations the app is made of. Each brings the screens of its own route rows; they are
// handed to the router here, above the core, so the core's router knows no station.
import { registerScreens } from '@/core/router/routes'
import { BACKOFFICE_SCREENS } from '@/views/backoffice/routes'
import { FRONTDESK_SCREENS } from '@/views/frontdesk/routes'
import { KIOSK_SCREENS } from '@/views/kiosk/routes'

registerScreens(BACKOFFICE_SCREENS)
registerScreens(FRONTDESK_SCREENS)
registerScreens(KIOSK_SCREENS)
