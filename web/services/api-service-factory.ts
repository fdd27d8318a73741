// The registry of the back-end services, created once at page start and
// provided to every component under the key `apiServiceFactory`. Screens find
// a service by its key, or by the entity name it serves.
import { inject, type App, type InjectionKey } from 'vue'
import type { ApiService } from './api-service'
import * as S from './api-services'

function createServices() {
  // Registration order matters: a look-up by entity name gives the first match.
  return {
    companyApiService: new S.CompanyApiService(),
    subcompanyApiService: new S.SubcompanyApiService(),
    storefrontApiService: new S.StorefrontApiService(),
    profileApiService: new S.ProfileApiService(),
    musicControlApiService: new S.MusicControlApiService(),
    currencyRateApiService: new S.CurrencyRateApiService(),
    studioApiService: new S.StudioApiService(),
    userApiService: new S.UserApiService(),
    employeeApiService: new S.EmployeeApiService(),
    employeeGoalApiService: new S.EmployeeGoalApiService(),
    laborInspectionApiService: new S.LaborInspectionApiService(),
    machineApiService: new S.MachineApiService(),
    espLogApiService: new S.EspLogApiService(),
    deviceMaintenanceApiService: new S.DeviceMaintenanceApiService(),
    shiftTypeApiService: new S.ShiftTypeApiService(),
    shiftJobTypeApiService: new S.ShiftJobTypeApiService(),
    employeeNewsApiService: new S.EmployeeNewsApiService(),
    employeePresenceApiService: new S.EmployeePresenceApiService(),
    physicalPresenceApiService: new S.PhysicalPresenceApiService(),
    productPricingPlanApiService: new S.ProductPricingPlanApiService(),
    productApiService: new S.ProductApiService(),
    productCategoryApiService: new S.ProductCategoryApiService(),
    productVariantApiService: new S.ProductVariantApiService(),
    productPackagingApiService: new S.ProductPackagingApiService(),
    stockChangeApiService: new S.StockChangeApiService(),
    stockTakingApiService: new S.StockTakingApiService(),
    myStockTakingApiService: new S.MyStockTakingApiService(),
    productDeliveryNoteApiService: new S.ProductDeliveryNoteApiService(),
    preorderApiService: new S.PreorderApiService(),
    documentTypeApiService: new S.DocumentTypeApiService(),
    documentApiService: new S.DocumentApiService(),
    projectApiService: new S.ProjectApiService(),
    projectSpendingApiService: new S.ProjectSpendingApiService(),
    levelApiService: new S.LevelApiService(),
    newsApiService: new S.NewsApiService(),
    couponTypeApiService: new S.CouponTypeApiService(),
    couponApiService: new S.CouponApiService(),
    campaignApiService: new S.CampaignApiService(),
    gameApiService: new S.GameApiService(),
    studioReviewApiService: new S.StudioReviewApiService(),
    productReviewApiService: new S.ProductReviewApiService(),
    passApiService: new S.PassApiService(),
    passTypeApiService: new S.PassTypeApiService(),
    checkoutApiService: new S.CheckoutApiService(),
    browningSessionApiService: new S.BrowningSessionApiService(),
    dutyTemplateApiService: new S.DutyTemplateApiService(),
    billTemplateApiService: new S.BillTemplateApiService(),
    cashFlowApiService: new S.CashFlowApiService(),
    billApiService: new S.BillApiService(),
    rentingIncomeApiService: new S.RentingIncomeApiService(),
    rentingIncomeTemplateApiService: new S.RentingIncomeTemplateApiService(),
    incidentApiService: new S.IncidentApiService(),
    cashierSessionApiService: new S.CashierSessionApiService(),
    mySalariesApiService: new S.MySalariesApiService(),
  }
}

export type ApiServices = ReturnType<typeof createServices>
export type ApiServiceKey = keyof ApiServices

export class ApiServiceFactory {
  // Made on first use: the login form, which the page shows first, needs none of them.
  private made: ApiServices | null = null

  private get services(): ApiServices {
    return (this.made ??= createServices())
  }

  getService<K extends ApiServiceKey>(key: K): ApiServices[K]
  getService(key: string): ApiService | undefined
  getService(key: string): ApiService | undefined {
    return Object.hasOwn(this.services, key)
      ? (this.services as Record<string, ApiService>)[key]
      : undefined
  }

  getServices(): Readonly<ApiServices> {
    return this.services
  }

  /** The key of the first service, in registration order, that serves the entity. */
  getEntityMapping(entityName: string): ApiServiceKey | undefined {
    for (const [key, service] of Object.entries(this.services) as Array<
      [ApiServiceKey, ApiService]
    >) {
      if (service.getName() === entityName) return key
    }
    return undefined
  }

  getServiceForEntity(entityName: string): ApiService | undefined {
    const key = this.getEntityMapping(entityName)
    return key === undefined ? undefined : this.getService(key)
  }
}

export const API_SERVICE_FACTORY_KEY =
  'apiServiceFactory' as unknown as InjectionKey<ApiServiceFactory>

/** The page's one registry. */
export const apiServiceFactory = new ApiServiceFactory()

/** Provides the registry to every component of the app. */
export function provideApiServices(app: App): void {
  app.provide(API_SERVICE_FACTORY_KEY, apiServiceFactory)
}

/** The registry inside a component (the page's one registry when nothing was provided). */
export function useApiServiceFactory(): ApiServiceFactory {
  return inject(API_SERVICE_FACTORY_KEY, apiServiceFactory)
}
