// A session's sales open the front desk's checkout details, which reach down to the payment
// flow; the front desk hands them over at start, so the session details wherever they show
// (the back office's salaries too) open the same dialog without the core knowing the station.
import type { Component } from 'vue'

type Loader = () => Promise<Component>

let load: Loader = () => Promise.reject(new Error('no checkout details are registered'))

export function registerCheckoutDetails(loader: Loader): void {
  load = loader
}

export function loadCheckoutDetails(): Promise<Component> {
  return load()
}
