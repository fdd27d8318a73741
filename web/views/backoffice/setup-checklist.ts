// Where each item of a new studio's setup checklist is done. Employees, job types and
// customer levels are company-wide, so their screens are reached at the company-wide
// studio.
export const SETUP_TARGETS: Readonly<Record<string, { route: string; toRoot: boolean }>> = {
  passType: { route: 'settings_pass_types', toRoot: false },
  duty: { route: 'settings_studio_duties', toRoot: false },
  device: { route: 'settings_machines', toRoot: false },
  employee: { route: 'root_employees_list', toRoot: true },
  shiftType: { route: 'settings_shift_types', toRoot: false },
  shiftJobType: { route: 'settings_shift_job_types', toRoot: true },
  level: { route: 'root_marketing_levels', toRoot: true },
}
