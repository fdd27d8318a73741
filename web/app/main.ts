// The page's entry. The router is created as the core's start-up loads and takes the screens
// it finds then, so the stations register theirs first.
import './stations'
import '@/core/main'
