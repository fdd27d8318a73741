// The stations the app is made of. Each brings the screens of its own route rows (the kiosk
// its window's shell too, the front desk the checkout details the core's dialogs open); they are handed to the core here, above it, so the core knows no
// station.
import { registerScreens } from '@/core/router/routes'
import { registerCheckoutDetails } from '@/core/session-details/checkout-details'
import { registerKioskShell } from '@/core/shell/station-shells'
import { BACKOFFICE_SCREENS } from '@/views/backoffice/routes'
import { FRONTDESK_SCREENS, loadCheckoutDetails } from '@/views/frontdesk/routes'
import { KIOSK_SCREENS, loadKioskShell } from '@/views/kiosk/routes'

registerScreens(BACKOFFICE_SCREENS)
registerScreens(FRONTDESK_SCREENS)
registerCheckoutDetails(loadCheckoutDetails)
registerScreens(KIOSK_SCREENS)
registerKioskShell(loadKioskShell)
